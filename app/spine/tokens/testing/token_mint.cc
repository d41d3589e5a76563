// Prints the Restart token for installUpdate without a subject, as this process mints it, so a
// test can compare the tokens of two runs.
#include <cstdio>

#include "app/spine/tokens/action_token.h"

int main() {
  using namespace pelk::spine;
  Bits128 t = restartToken(Safeguard::Action::installUpdate, {});
  std::printf("%016llx%016llx\n", static_cast<unsigned long long>(t.first), static_cast<unsigned long long>(t.second));
  return 0;
}
