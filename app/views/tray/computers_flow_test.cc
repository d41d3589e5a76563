// Computers of one organisation through the real programs, daemons and SMB servers, one gateway
// stand-in between them: pelk-computers-scenario in namespaces of its own signs in A, saves a file
// through A's mounted drive, signs in B, which A's window approves with the code B shows, and
// reads the file byte-identical through B's mount; B's edit then reads back on A; a colleague's
// computer C is declined from A's window.
#include <gtest/gtest.h>

#include "app/spine/testing/person_scenario_test.h"

namespace {

using pelk::spine::testing::runPersonScenario;

// The last steps of the approval, the files and the decline: the whole road was walked.
TEST(ComputersAsAPerson, ASecondComputerReadsTheFirstsSaveAndTheFirstReadsItsEdit) {
  runPersonScenario(PELK_COMPUTERS_SCENARIO, "computers",
                    {"B signs in on its first look at its standing after the approval",
                     "A reads B's edit of plan.bin byte-identical", "C says An owner or admin of Acme declined this device"},
                    540);
}

}  // namespace
