#include "app/spine/mounting/background.h"

namespace pelk::mounting {

QThreadPool& backgroundPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;  // lives as long as the process, like Qt's global pool
    p->setMaxThreadCount(32);
    p->setObjectName("mounting");
    return p;
  }();
  return *pool;
}

}  // namespace pelk::mounting
