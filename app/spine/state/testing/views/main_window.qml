import QtQuick
import Pelk.App

// The main window's frame as the window holds it, with no view given: its ground alone.
MainWindowFrame {}
