import QtQuick
import Pelk.Design
import Pelk.Account

// RegistrationPanel in each of its states, for people to look at: the first screen with nothing
// chosen and with a business chosen; naming a business, refused by the gateway; a long name the
// local check refuses; setting up; waiting for the network with Stop waiting; founded, to finish
// signing in. Draw at 1290x760.
Grid {
    x: 15
    y: 15
    columns: 3
    columnSpacing: 30
    rowSpacing: 30

    component Shown: RegistrationPanel { width: 400 }

    Shown { account: PreviewAccount {} }
    Shown { account: PreviewAccount { draftKind: AccountModel.Business } }
    Shown {
        account: PreviewAccount {
            draftKind: AccountModel.Business; draftNaming: true; draftName: "Studio Nord"
            setUpButtonTitle: "Set up Studio Nord"
            nameRefusalLine: "PELK couldn't take that name. Try a different one."
        }
    }
    Shown {
        account: PreviewAccount {
            draftKind: AccountModel.Business; draftNaming: true
            draftName: "The Very Long Name Of A Studio That Makes Films And Photographs Too"
            setUpButtonTitle: "Set up The Very Long Name Of A Studio That Makes Films And Photographs Too"
            nameRefusalLine: "A name can be at most 64 characters."
        }
    }
    Shown {
        account: PreviewAccount {
            draftKind: AccountModel.Personal; draftNaming: true; draftName: "Pat Doe"; working: true
        }
    }
    Shown {
        account: PreviewAccount {
            draftKind: AccountModel.Business; draftNaming: true; draftName: "Far Co"; working: true
            setUpButtonTitle: "Set up Far Co"
            offline: "Waiting for the internet to come back. We'll set up Far Co as soon as it does."
        }
    }
    Shown {
        account: PreviewAccount {
            draftKind: AccountModel.Business; draftNaming: true; draftName: "Acme"
            sent: AccountModel.Founded; setUpButtonTitle: "Finish signing in"
        }
    }
}
