#include "extensions/provider/core/extension.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/spine/daemon/host_stamp.h"
#include "extensions/provider/core/drive_domain.h"
#include "extensions/provider/core/item_facts.h"
#include "extensions/provider/core/provider_errors.h"
#include "platform/desktop/app_log.h"
#include "platform/random.h"

namespace pelk::provider {
namespace {

using app::DaemonOp;

inline constexpr const char* kApplicationGroup = "com.omberlux.pelkos";

const desktop::AppLogger& log() {
  static const desktop::AppLogger logger = desktop::appLogger("provider");
  return logger;
}

void putU64(Bytes& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A new random UUID in its canonical upper-case form.
std::string newUUID() {
  uint8_t b[16];
  platform::random_bytes(b, sizeof b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 15]);
  }
  return out;
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Result<void, Failure> writeAt(int fd, const Bytes& bytes, int64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Err(Failure::ofFile("cannot write " + path + ": " + std::strerror(n < 0 ? errno : ENOSPC)));
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

FileProviderExtension::FileProviderExtension(ProviderSetup setup) : setup_(std::move(setup)) {
  if (!setup_.connect) {
    setup_.connect = [](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
      return std::make_shared<app::DaemonClient>(socket, kProviderClientSeconds);
    };
  }
  if (!setup_.millis) {
    setup_.millis = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  if (!setup_.label) setup_.label = [] { return app::hostStamp(); };
  const auto drive = driveIDFromDomain(setup_.domainIdentifier);
  if (setup_.container && drive) {
    socketPath_ = driveSocketPath(*setup_.container, *drive);
    daemon_ = setup_.connect(socketPath_);
  }
  if (!setup_.container) log().error("no app group container for %{public}s; provider is inert", kApplicationGroup);
  if (!drive) {
    log().error("domain %{public}s is not a drive id the daemon minted; provider is inert", setup_.domainIdentifier);
  }
}

Result<const app::DaemonRequesting*, Failure> FileProviderExtension::client() const {
  if (!daemon_) return Err(Failure::of(DaemonError::notConnected));
  return daemon_.get();
}

void FileProviderExtension::reportDroppedFields(uint64_t fields, const std::string& label) const {
  const uint64_t dropped = fields & ~uint64_t{7};
  if (dropped == 0) return;
  log().info("%{public}s: dropped unsupported fields %lu", label, dropped);
}

std::shared_ptr<Progress> FileProviderExtension::itemForIdentifier(const std::string& identifier, ItemCompletion done) {
  auto progress = std::make_shared<Progress>(1);
  if (isContainer(identifier)) {
    done(containerItem(identifier, setup_.displayName), std::nullopt);
    progress->setCompleted(1);
    return progress;
  }
  setup_.dispatch([this, identifier, progress, done = std::move(done)] {
    auto daemon = client();
    auto item = daemon.ok() ? lookUpItem(identifier, **daemon) : Result<FileProviderItem, Failure>(Err(daemon.error()));
    if (item.ok()) {
      done(std::move(*item), std::nullopt);
    } else {
      log().error("item(for:) %{public}s failed: %{public}@", identifier, item.error().description());
      done(std::nullopt, frameworkError(kServerUnreachable));
    }
    progress->setCompleted(1);
  });
  return progress;
}

std::shared_ptr<Progress> FileProviderExtension::performAction(const std::string& action,
                                                               const std::vector<std::string>& identifiers,
                                                               ErrorCompletion done) {
  auto progress = std::make_shared<Progress>(static_cast<int64_t>(identifiers.size()));
  const bool pin = action == kPinAction;
  setup_.dispatch([this, action, identifiers, pin, progress, done = std::move(done)] {
    auto run = [&]() -> Result<void, Failure> {
      auto daemon = client();
      if (!daemon.ok()) return Err(daemon.error());
      for (const std::string& identifier : identifiers) {
        Bytes body;
        putU64(body, app::itemID(identifier));
        body.push_back(pin ? 1 : 0);
        if (auto r = (*daemon)->request(DaemonOp::pin, body); !r.ok()) return Err(Failure::of(r.error()));
        progress->advance();
      }
      return {};
    };
    if (auto ran = run(); !ran.ok()) {
      log().error("%{public}s failed: %{public}@", action, ran.error().description());
      return done(providerError(ran.error()));
    }
    if (setup_.manager) setup_.manager->signalEnumerator(std::string(app::kWorkingSetContainer));
    done(std::nullopt);
  });
  return progress;
}

Result<std::shared_ptr<FileProviderEnumerator>, ProviderError> FileProviderExtension::enumerator(
    const std::string& container) const {
  if (!daemon_) return Err(frameworkError(kNotAuthenticated));
  return std::make_shared<FileProviderEnumerator>(container, daemon_, socketPath_);
}

Result<std::string, Failure> FileProviderExtension::newTemporaryFile() const {
  if (!setup_.manager) return Err(Failure::of(DaemonError::notConnected));
  auto dir = setup_.manager->temporaryDirectory();
  if (!dir.ok()) return Err(dir.error());
  return *dir + "/" + newUUID();
}

std::shared_ptr<Progress> FileProviderExtension::fetchContents(const std::string& identifier,
                                                               std::optional<ItemVersion> version,
                                                               const std::string& requestingExecutable,
                                                               FetchCompletion done) {
  auto progress = std::make_shared<Progress>(100);
  const int64_t start = setup_.millis();
  log().log("fetchContents %{public}s WHOLE FILE requested by %{public}s; a ranged read would have been cheaper",
            identifier, requestingExecutable.empty() ? std::string("unknown") : lastComponent(requestingExecutable));
  progress->setCancellationHandler([identifier] { log().info("fetchContents %{public}s cancelled by the system", identifier); });
  setup_.dispatch([this, identifier, version, progress, start, done = std::move(done)] {
    struct Fetched {
      std::string file;
      FileProviderItem item;
      int64_t bytes = 0;
    };
    auto run = [&]() -> Result<std::optional<Fetched>, Failure> {
      auto file = newTemporaryFile();
      if (!file.ok()) return Err(file.error());
      auto daemon = client();
      if (!daemon.ok()) return Err(daemon.error());
      auto item = lookUpItem(identifier, **daemon);
      if (!item.ok()) return Err(item.error());
      std::optional<uint64_t> number;
      if (version) number = app::versionNumber(version->contentVersion);
      if (!number) number = app::versionNumber(contentVersionBytes(*item));
      Bytes body;
      putU64(body, app::itemID(identifier));
      putU64(body, 0);
      putU64(body, ~uint64_t{0});
      if (number) putU64(body, *number);
      auto reply = (*daemon)->request(DaemonOp::readRange, body);
      if (!reply.ok()) return Err(Failure::of(reply.error()));
      if (progress->isCancelled()) return std::optional<Fetched>();
      const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return Err(Failure::ofFile("cannot create " + *file + ": " + std::strerror(errno)));
      auto written = writeAt(fd, *reply, 0, *file);
      ::close(fd);
      if (!written.ok()) return Err(written.error());
      return std::optional<Fetched>(Fetched{*file, std::move(*item), static_cast<int64_t>(reply->size())});
    };
    auto ran = run();
    if (!ran.ok()) {
      log().error("fetchContents %{public}s failed: %{public}@", identifier, ran.error().description());
      return done(std::nullopt, std::nullopt, providerError(ran.error()));
    }
    if (!*ran) {
      ProviderError cancelled = frameworkError(kUserCancelled);
      cancelled.cancelled = true;
      return done(std::nullopt, std::nullopt, cancelled);
    }
    progress->setCompleted(100);
    const int64_t ms = setup_.millis() - start;
    const double rate = ms < 1 ? 0.0 : static_cast<double>((*ran)->bytes) * 8 / static_cast<double>(ms) / 1000;
    char rateText[64];
    std::snprintf(rateText, sizeof rateText, "%.1f", rate);
    log().log("fetchContents %{public}s WHOLE FILE served %ld bytes in %ld ms (%s Mbps)", identifier, (*ran)->bytes,
              ms, std::string(rateText));
    done((*ran)->file, (*ran)->item, std::nullopt);
  });
  return progress;
}

std::shared_ptr<Progress> FileProviderExtension::fetchPartialContents(const std::string& identifier,
                                                                      const ItemVersion& version, int64_t offset,
                                                                      int64_t length, int64_t alignment,
                                                                      uint64_t options, PartialCompletion done) {
  auto ticket = windows_.open(identifier, version.contentVersion, offset, length, alignment);
  auto progress = std::make_shared<Progress>(100);
  const int64_t start = setup_.millis();
  if (!ticket) {
    // Offsets the framework would never send: refused before anything is asked of the daemon.
    const Failure outside = Failure::of(DaemonError::daemonError, "the range " + std::to_string(offset) + "+" +
                                                                      std::to_string(length) +
                                                                      " leaves the offsets a file can have");
    setup_.dispatch([identifier, offset, length, outside, done = std::move(done)] {
      log().error("fetchPartialContents %{public}s @%ld+%ld failed: %{public}@", identifier, offset, length,
                  outside.description());
      done(std::nullopt, std::nullopt, {offset, 0}, 0, providerError(outside));
    });
    return progress;
  }
  setup_.dispatch([this, identifier, version, offset, length, alignment, options, t = *ticket, progress, start,
                   done = std::move(done)] {
    struct Fetched {
      std::string file;
      FileProviderItem item;
      int64_t bytes = 0;
    };
    auto run = [&]() -> Result<std::optional<Fetched>, Failure> {
      Bytes body;
      putU64(body, app::itemID(identifier));
      putU64(body, static_cast<uint64_t>(t.start));
      putU64(body, static_cast<uint64_t>(t.length));
      if (auto number = app::versionNumber(version.contentVersion)) putU64(body, *number);
      auto daemon = client();
      if (!daemon.ok()) return Err(daemon.error());
      auto item = lookUpItem(identifier, **daemon);
      if (!item.ok()) return Err(item.error());
      if ((options & kFetchStrictVersioning) && version.contentVersion != contentVersionBytes(*item)) {
        return Err(Failure::ofFramework(kVersionNoLongerAvailable));
      }
      auto reply = (*daemon)->request(DaemonOp::readRange, body);
      if (!reply.ok()) return Err(Failure::of(reply.error()));
      if (progress->isCancelled()) return std::optional<Fetched>();
      auto file = newTemporaryFile();
      if (!file.ok()) return Err(file.error());
      const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return Err(Failure::of(DaemonError::shortRead));
      auto written = writeAt(fd, *reply, t.start, *file);
      ::close(fd);
      if (!written.ok()) return Err(written.error());
      return std::optional<Fetched>(Fetched{*file, std::move(*item), static_cast<int64_t>(reply->size())});
    };
    auto ran = run();
    if (!ran.ok()) {
      windows_.finish(t, 0, true);
      log().error("fetchPartialContents %{public}s @%ld+%ld failed: %{public}@", identifier, t.start, t.length,
                  ran.error().description());
      return done(std::nullopt, std::nullopt, {t.start, 0}, 0, providerError(ran.error()));
    }
    if (!*ran) {
      windows_.finish(t, 0, true);
      ProviderError cancelled = frameworkError(kUserCancelled);
      cancelled.cancelled = true;
      return done(std::nullopt, std::nullopt, {t.start, 0}, 0, cancelled);
    }
    progress->setCompleted(100);
    log().log("fetchPartialContents %{public}s asked %ld+%ld align %ld served %ld+%ld in %ld ms", identifier, offset,
              length, alignment, t.start, (*ran)->bytes, setup_.millis() - start);
    windows_.finish(t, (*ran)->bytes, false);
    done((*ran)->file, (*ran)->item, {t.start, (*ran)->bytes}, 0, std::nullopt);
  });
  return progress;
}

}  // namespace pelk::provider
