/*
 * Turns each kind of connect sample into a probe reading; NotReady leaves the switch and shares
 * the final return with any unlisted value.
 */
#include "daemon/remote/s3/connect_probed.h"

namespace pelk::s3 {

yielding::Probed probed_of(const ConnectSample& sample) {
  switch (sample.kind) {
    case ConnectSample::Kind::Connected:
      return yielding::Probed::measured(sample.connect_time, sample.local_ip);
    case ConnectSample::Kind::NoAnswer:
      return yielding::Probed::lost();
    case ConnectSample::Kind::NotReady:
      break;
  }
  return yielding::Probed::not_measured();
}

}  // namespace pelk::s3
