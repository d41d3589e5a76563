// A link field ready to copy, one just copied, one whose key is disabled and one with a long
// address. Draw at 520x200.
import QtQuick
import Pelk.Share

Column {
    x: 16
    y: 12
    spacing: 12
    LinkField { width: 488; url: "https://links.example/s/"; key: "Q7x2k9" }
    LinkField { width: 488; url: "https://links.example/s/"; key: "Q7x2k9"; copied: true }
    LinkField { width: 488; url: "https://links.example/s/"; key: "Q7x2k9"; copyEnabled: false }
    LinkField { width: 488; url: "https://links.example/s/a-very-long-address-that-runs-past-the-edge/"; key: "Q7x2k9" }
}
