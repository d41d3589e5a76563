// pelk-finder-standin: pelk-finder's host as the program runs it (descriptor 3, the QtCore loop, its
// real 5 s and 2 s timers), over one drive that is a plain folder of this machine instead of the
// daemon, for the tests that load the file manager's module. The drive's top is
// $PELK_STANDIN_ROOT; each file in it is one item whose first word says its residency ("cached",
// "pinned", anything else online only), read afresh at every listing, so a test changes a badge by
// rewriting a file. Every message the module sends is appended to $PELK_STANDIN_HEARD as one line,
// after a first line "pid <n>", and so is each link it would open in the application ("open <link>"),
// which it takes as opened.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "extensions/finder/core/local_size.h"
#include "extensions/finder/program/finder_host.h"
#include "platform/clock.h"
#include "platform/desktop/mounted_shares.h"
#include "platform/random.h"

namespace pelk::finder {
namespace {

class FolderDrive final : public app::DaemonRequesting {
 public:
  explicit FolderDrive(std::string root) : root_(std::move(root)) {}

  Result<app::Bytes, app::DaemonError> request(app::DaemonOp op, app::BodyView body) const override {
    app::Bytes out;
    if (op == app::DaemonOp::capabilities) {
      wire::put_u64(out, 0);
      return out;
    }
    if (op != app::DaemonOp::list || body.size() < 8 || app::readWireU64(body, 0) != 0)
      return Err(app::DaemonError{app::DaemonError::notConnected});
    std::vector<std::string> names = desktop::folderNames(root_);
    std::sort(names.begin(), names.end());
    wire::put_u32(out, static_cast<uint32_t>(names.size()));
    uint64_t id = 2;
    for (const std::string& name : names) {
      const std::string path = root_ + "/" + name;
      std::string word;
      std::ifstream(path) >> word;
      struct stat st {};
      ::stat(path.c_str(), &st);
      const uint8_t flags = word == "cached" ? 0x08 : word == "pinned" ? 0x0C : 0;
      wire::put_item(out, {id++, static_cast<uint64_t>(st.st_size), 3u, 1'700'000'000'000, flags, name});
    }
    return out;
  }

 private:
  std::string root_;
};

}  // namespace
}  // namespace pelk::finder

int main(int argc, char** argv) {
  using namespace pelk;
  const char* root = std::getenv("PELK_STANDIN_ROOT");
  const char* heardFile = std::getenv("PELK_STANDIN_HEARD");
  if (root == nullptr || heardFile == nullptr) {
    std::fprintf(stderr, "pelk-finder-standin needs PELK_STANDIN_ROOT and PELK_STANDIN_HEARD\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  auto heard = std::make_shared<std::ofstream>(heardFile, std::ios::app);
  *heard << "pid " << ::getpid() << std::endl;
  auto drive = std::make_shared<finder::FolderDrive>(root);

  finder::HostInputs in;
  in.relayFd = 3;
  in.now = [] { return static_cast<finder::Seconds>(platform::monotonic_nanos()) / 1e9; };
  in.drives = [root = std::string(root)] {
    return std::vector<finder::Mount>{{root, {}, "standin.sock", false}};
  };
  in.mountRoot = std::string(root).substr(0, std::string(root).rfind('/'));
  in.socketFolder = "/standin";
  in.localSize = finder::localFileSize;
  in.client = [drive](const std::string&, finder::Seconds) { return drive; };
  in.freeing = [](const std::string&) { return std::optional<app::Freeing>(); };
  in.log = [](bool error, const std::string& line) {
    std::fprintf(stderr, "pelk-finder-standin%s: %s\n", error ? " error" : "", line.c_str());
  };
  in.heard = [heard](const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : "\t") + f;
    *heard << line << std::endl;
  };
  in.openURL = [heard](const std::string& url) {
    *heard << "open\t" << url << std::endl;
    return true;
  };
  in.newIdentifier = [] { return platform::random_uuid(platform::HexCase::upper); };
  in.postNotice = [](const std::string&, const std::string& title, const std::string& body) {
    std::fprintf(stderr, "pelk-finder-standin: notice %s: %s\n", title.c_str(), body.c_str());
  };
  in.menuAtOnce = true;
  finder::FinderHost host(std::move(in));
  QObject::connect(&host, &finder::FinderHost::peerGone, &app, &QCoreApplication::quit);
  return QCoreApplication::exec();
}
