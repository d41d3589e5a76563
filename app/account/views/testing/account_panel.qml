import QtQuick
import Pelk.Design
import Pelk.Account

// AccountPanel in each state, for people to look at: signing in, and signing in while the network
// is away with a note after it; registering; waiting for a team's approval with the code, the
// checking line and the footer; the sign-in it waits with ran out, with Continue as; nobody able
// to approve it; signed out without and with a last account (with its note); the invite-only
// notice. Draw at 1440x800.
Grid {
    x: 15
    y: 15
    columns: 3
    columnSpacing: 30
    rowSpacing: 30

    component Shown: AccountPanel { width: 440 }

    Shown { account: PreviewAccount { phase: AccountModel.SigningIn } }
    Shown {
        account: PreviewAccount {
            phase: AccountModel.SigningIn
            offline: "Waiting for the internet to come back. Signing in carries on as soon as it does."
            note: "The last sign-in didn't finish. Try again."
        }
    }
    Shown { account: PreviewAccount { phase: AccountModel.Registering } }
    Shown {
        account: PreviewAccount {
            phase: AccountModel.Waiting
            checking: "PELK isn't answering just now. This device keeps checking."
            waitingCard: ({
                joining: "You're joining Studio Nord.",
                title: "Waiting for approval",
                why: "An owner or admin of Studio Nord needs to approve this device. That way nobody else can add a device to your organization.",
                how: "Send them this code. In PELK DRIVE on their device, open Account from their photo, type it under Add this device, and press Add device.",
                lost: "",
                footer: "This device signs in by itself as soon as it's approved.",
                showCode: true, deadEnd: false, code: "7K2 Q9D", spokenCode: "Code 7 K 2 Q 9 D"
            })
        }
    }
    Shown {
        account: PreviewAccount {
            phase: AccountModel.Waiting
            ranOut: true
            lastAccount: "ana@example.test"
            waitingCard: ({
                joining: "", title: "Waiting for approval",
                why: "Still waiting for approval. Your sign-in on this device lasts an hour, so sign in again to keep waiting. The code stays the same, and if someone approves this device meanwhile, it finishes as soon as you're back.",
                how: "", lost: "", footer: "", showCode: true, deadEnd: true, code: "7K2 Q9D", spokenCode: "Code 7 K 2 Q 9 D"
            })
        }
    }
    Shown {
        account: PreviewAccount {
            phase: AccountModel.Waiting
            waitingCard: ({
                joining: "", title: "Nobody can approve this device yet",
                why: "None of Studio Nord's owners or admins has a device signed in right now, so there's nobody to approve this device. Your files weren't touched. When one of them signs in on a device, this device shows up there, and it signs in by itself once they approve it.",
                how: "", lost: "", footer: "", showCode: false, deadEnd: true, code: "7K2 Q9D", spokenCode: ""
            })
        }
    }
    Shown { account: PreviewAccount {} }
    Shown {
        account: PreviewAccount {
            lastAccount: "ana@example.test"
            note: "You signed out of PELK DRIVE on this device."
        }
    }
    Shown {
        account: PreviewAccount {
            notInvitedLine: "That email isn't on the list yet. Use the email your invite was sent to, or ask for access and we'll be in touch."
        }
    }
}
