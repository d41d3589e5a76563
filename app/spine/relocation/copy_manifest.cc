/*
 * Decides whether a folder still holds exactly what was signed, and writes the manifest and
 * signature that this decision rests on. Signing walks the folder, digests its files into a sorted
 * map and signs the map's text. Checking verifies the signature over the manifest as read, and
 * only then parses it, compares the listed files and looks for entries that are not listed. Both
 * directions share one walk and one digest function, so they agree on what belongs to a copy.
 * Nothing is kept between calls, so the folder must stay unchanged while one runs.
 */
#include "app/spine/relocation/copy_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/curve25519.h"
#include "platform/crypto.h"
#include "platform/files.h"

namespace pelk::spine {
namespace {

// Calls `visit` with the path below `copy` and the type of every entry but folders and the
// manifest's own two files; answers the listing's error, if any.
std::error_code eachEntryOfCopy(const std::string& copy,
                                const std::function<bool(const std::string&, std::filesystem::file_type)>& visit) {
  std::error_code ec;
  // The iterator does not enter folders through links, so a link to a folder is visited as an
  // entry of its own. An error ends the loop and is returned.
  for (auto it = std::filesystem::recursive_directory_iterator(copy, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().lexically_relative(copy).string();
    // symlink_status reports a link as a link; status would report the type of its target and hide
    // it from the callers' checks.
    const auto type = it->symlink_status(ec).type();
    if (type == std::filesystem::file_type::directory) continue;
    // The whole relative path is compared, so only the two files at the top are left out; one at
    // share/manifest would be visited.
    if (path == kManifestName || path == kManifestSignatureName) continue;
    // A visitor that returns false ends the walk without an error, so it has to keep its own
    // reason, as manifestOf does.
    if (!visit(path, type)) break;
  }
  return ec;
}

bool isHexDigest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    // Upper-case digits are refused because digests are later compared as text with the lower-case
    // form that fileDigest gives.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string doesNotCheckOut(std::string_view path) {
  return "its signature does not check out (" + std::string(path) + ")";
}

std::optional<BundleManifest> BundleManifest::read(std::string_view text) {
  BundleManifest out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline. `at` then becomes one more than the size, which ends the
    // loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line.starts_with("# ")) {
      const std::string_view rest = line.substr(2);
      const size_t blank = rest.find(' ');
      // "# build 120" leaves "build 120", with the blank at 5: the key is "build", the value
      // "120". Without a blank the whole rest is the key and the value is empty. Unknown keys are
      // passed over.
      const std::string_view key = rest.substr(0, blank);
      const std::string value(blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1));
      if (key == "identifier") out.identifier = value;
      if (key == "build") out.build = value;
      if (key == "version") out.version = value;
      continue;
    }
    // 67 is 64 digits, 2 blanks and at least 1 character of path. The length is tested first
    // because substr throws when it starts past the end.
    if (line.size() < 67 || line.substr(64, 2) != "  " || !isHexDigest(line.substr(0, 64))) return std::nullopt;
    const std::string path(line.substr(66));
    if (!out.digests.emplace(path, std::string(line.substr(0, 64))).second) return std::nullopt;
  }
  return out;
}

std::string BundleManifest::text() const {
  std::string out = "# identifier " + identifier + "\n# build " + build + "\n# version " + version + "\n";
  // The map is ordered by path, so the same contents give the same bytes however the folder was
  // listed.
  for (const auto& [path, digest] : digests) out += digest + "  " + path + "\n";
  return out;
}

std::optional<SigningKey> signingKeyOf(std::string_view base64) {
  auto raw = platform::base64Decoded(base64);
  if (!raw || raw->size() != 32) return std::nullopt;
  SigningKey key;
  std::copy(raw->begin(), raw->end(), key.begin());
  return key;
}

std::string signingKeyPem(const SigningKey& key) {
  // The DER form of an Ed25519 SubjectPublicKeyInfo is this fixed prefix and the raw key.
  std::vector<uint8_t> der = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  // 12 bytes of prefix and 32 of key make 44; the 0x2a in the prefix is the 42 that follow the
  // first two. In base64 that is 60 characters, which fits on one PEM line.
  der.insert(der.end(), key.begin(), key.end());
  return "-----BEGIN PUBLIC KEY-----\n" + platform::base64(der) + "\n-----END PUBLIC KEY-----\n";
}

std::optional<std::string> fileDigest(const std::string& path) {
  auto fd = platform::open_nofollow(path, O_RDONLY);
  if (!fd.ok()) return std::nullopt;
  struct stat st {};
  // The type is asked of the open descriptor, so it is that of the very file read below, even if
  // the path is given to another file meanwhile.
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(platform::crypto_context(), "SHA256", nullptr),
                                                     EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1) return std::nullopt;
  std::vector<uint8_t> buf(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd->get(), buf.data(), buf.size());
    // A read interrupted by a signal has failed for no lasting reason and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) return std::nullopt;
  }
  std::array<uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
  return platform::to_hex(digest);
}

std::optional<std::string> signatureProblem(const std::string& copy, std::string_view keyBase64,
                                            std::string_view identifier) {
  auto key = signingKeyOf(keyBase64);
  if (!key) return kRequirementUnreadable;

  const std::string manifestPath = platform::join(copy, kManifestName);
  const std::string signaturePath = platform::join(copy, kManifestSignatureName);
  auto manifestText = platform::read_file(manifestPath);
  auto signature = platform::read_file(signaturePath);
  // Either file missing means the copy is unsigned; any other read error falls through to the next
  // line and is reported as unreadable.
  if ((!manifestText.ok() && manifestText.error().is_not_found()) ||
      (!signature.ok() && signature.error().is_not_found())) {
    return kNotSigned;
  }
  if (!manifestText.ok() || !signature.ok() || signature->size() != 64) return kSignatureUnreadable;
  // The bytes are verified as read from disk, so no text reaches the parser or the file checks
  // unless the key signed it.
  if (!platform::ed25519Verify(*key, *manifestText, platform::as_bytes(*signature))) return kNotSignedByUs;
  auto manifest = BundleManifest::read(*manifestText);
  if (!manifest) return kSignatureUnreadable;
  if (manifest->identifier != identifier) return kNotSignedByUs;

  for (const auto& [path, digest] : manifest->digests) {
    auto found = fileDigest(platform::join(copy, path));
    if (!found || *found != digest) return doesNotCheckOut(path);
  }
  std::vector<std::string> unlisted;
  const auto listed = eachEntryOfCopy(copy, [&](const std::string& path, std::filesystem::file_type type) {
    // An entry that is not a regular file is refused even if its path is listed.
    if (type != std::filesystem::file_type::regular || !manifest->digests.contains(path)) unlisted.push_back(path);
    return true;
  });
  if (listed) return kSignatureUnreadable;
  // Folders are listed in no fixed order, so all unlisted paths are gathered and the smallest
  // named, which keeps the answer the same from run to run.
  if (!unlisted.empty()) return doesNotCheckOut(*std::min_element(unlisted.begin(), unlisted.end()));
  return std::nullopt;
}

Result<BundleManifest, std::string> manifestOf(const std::string& copy, const std::string& build,
                                               const std::string& version) {
  BundleManifest manifest{kSuiteIdentifier, build, version, {}};
  // Set inside the visitor, whose return value can only stop the walk and not say why.
  std::optional<std::string> refused;
  const auto listed = eachEntryOfCopy(copy, [&](const std::string& path, std::filesystem::file_type type) {
    // The check refuses anything but folders and listed files, so a copy holding a link could
    // never check out: say so here rather than sign it.
    if (type != std::filesystem::file_type::regular) {
      refused = path + " is neither a folder nor a regular file";
      return false;
    }
    auto digest = fileDigest(platform::join(copy, path));
    if (!digest) {
      refused = "could not read " + path;
      return false;
    }
    manifest.digests[path] = *digest;
    return true;
  });
  if (refused) return Err(*refused);
  if (listed) return Err("could not list " + copy + ": " + listed.message());
  return manifest;
}

Result<void, std::string> signCopy(const std::string& copy, const SigningKey& privateKey, const std::string& build,
                                   const std::string& version) {
  auto manifest = manifestOf(copy, build, version);
  if (!manifest.ok()) return Err(manifest.error());
  const std::string text = manifest->text();
  auto signature = platform::ed25519Sign(privateKey, text);
  if (!signature) return Err(std::string("the private key does not sign"));
  // The bytes written are the ones signed. The signature goes second; if that write fails, a
  // changed manifest is left with an old signature or none, and the copy does not check out.
  auto wrote = platform::replace_file(platform::join(copy, kManifestName), text, 0644);
  if (wrote.ok()) {
    wrote = platform::replace_file(platform::join(copy, kManifestSignatureName),
                                   std::string(signature->begin(), signature->end()), 0644);
  }
  if (!wrote.ok()) return Err(wrote.error().text);
  return {};
}

Result<SigningKey, std::string> privateKeyOfPem(std::string_view pem) {
  // The BIO reads from the caller's memory without copying it, so `pem` has to outlive it, as it
  // does here.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    return Err(std::string("not an Ed25519 private key"));
  }
  SigningKey raw{};
  // Goes in as the room in the buffer and comes back as the number of bytes written, which must be
  // 32.
  size_t length = raw.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), raw.data(), &length) != 1 || length != raw.size()) {
    return Err(std::string("not an Ed25519 private key"));
  }
  return raw;
}

}  // namespace pelk::spine
