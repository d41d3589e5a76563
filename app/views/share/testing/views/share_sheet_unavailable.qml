// The share sheet as the window opens it: links not in this version. Draw at 680x460.
import QtQuick
import Pelk.Share
import "ShareScenes.js" as S

Item {
    ShareSheet { x: 20; y: 20; now: S.now; fields: S.sheet({}) }
}
