/*
 * Seals and opens with AES-256-GCM on a cipher context that each thread creates at first use and
 * keeps. Every call re-keys that context, then passes associated data, then the text, then deals
 * with the tag, an order GCM requires. A tag mismatch is the one failure reported to the caller;
 * other library failures abort the process.
 */
#include "daemon/core/sealing/cipher/gcm.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/crypto.h"

namespace pelk::cipher::gcm {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "pelkos-core: AES-256-GCM %s failed in OpenSSL; stopping\n", what);
  std::abort();
}

const EVP_CIPHER* aes_256_gcm() {
  // Fetched once for the process, with C++ guarding the first call against races, and kept until
  // exit because every thread's context uses it.
  static EVP_CIPHER* c = [] {
    EVP_CIPHER* made = EVP_CIPHER_fetch(platform::crypto_context(), "AES-256-GCM", nullptr);
    if (made == nullptr) fail("fetch");
    return made;
  }();
  return c;
}

// One cipher context per thread, set up with the algorithm once and re-keyed by every call.
class ThreadContext {
 public:
  ThreadContext() : ctx_(EVP_CIPHER_CTX_new()) {
    if (ctx_ == nullptr || EVP_CipherInit_ex2(ctx_, aes_256_gcm(), nullptr, nullptr, 1, nullptr) != 1) {
      fail("context set-up");
    }
  }
  ~ThreadContext() { EVP_CIPHER_CTX_free(ctx_); }
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;

  EVP_CIPHER_CTX* get() { return ctx_; }

 private:
  EVP_CIPHER_CTX* ctx_;
};

EVP_CIPHER_CTX* context() {
  thread_local ThreadContext t;
  return t.get();
}

// EVP takes int lengths: longer inputs go through in steps of 1 GiB.
constexpr size_t kStep = size_t{1} << 30;

bool feed(EVP_CIPHER_CTX* ctx, std::span<const uint8_t> in, uint8_t* out) {
  size_t done = 0;
  while (done < in.size()) {
    // A 2.5 GiB input goes through as 1, 1 and 0.5 GiB, each step fitting an int.
    size_t n = std::min(kStep, in.size() - done);
    int outl = 0;
    // GCM yields as many bytes as it takes in, so done serves as the offset for both buffers.
    if (EVP_CipherUpdate(ctx, out + done, &outl, in.data() + done, static_cast<int>(n)) != 1) return false;
    done += n;
  }
  return true;
}

bool associate(EVP_CIPHER_CTX* ctx, std::span<const uint8_t> aad) {
  size_t done = 0;
  while (done < aad.size()) {
    size_t n = std::min(kStep, aad.size() - done);
    int outl = 0;
    // A null output pointer is how EVP is told that the bytes are associated data.
    if (EVP_CipherUpdate(ctx, nullptr, &outl, aad.data() + done, static_cast<int>(n)) != 1) return false;
    done += n;
  }
  return true;
}

}  // namespace

void seal(const Key& key, const uint8_t* nonce, std::span<const uint8_t> aad, std::span<const uint8_t> in,
          uint8_t* out, uint8_t* tag) {
  EVP_CIPHER_CTX* ctx = context();
  // The null cipher keeps the algorithm already set, while the new key and nonce discard whatever
  // the previous call left behind.
  if (EVP_CipherInit_ex2(ctx, nullptr, key.data(), nonce, 1, nullptr) != 1) fail("key set-up");
  if (!associate(ctx, aad) || !feed(ctx, in, out)) fail("encryption");
  int outl = 0;
  if (EVP_CipherFinal_ex(ctx, out + in.size(), &outl) != 1) fail("encryption");
  // The tag exists only after the final step.
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) != 1) fail("tag");
}

bool open(const Key& key, const uint8_t* nonce, std::span<const uint8_t> aad, std::span<const uint8_t> in,
          uint8_t* out, const uint8_t* tag) {
  EVP_CIPHER_CTX* ctx = context();
  if (EVP_CipherInit_ex2(ctx, nullptr, key.data(), nonce, 0, nullptr) != 1) fail("key set-up");
  if (!associate(ctx, aad) || !feed(ctx, in, out)) fail("decryption");
  // The expected tag must be in place before the final step, which does the comparison.
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), const_cast<uint8_t*>(tag)) != 1) {
    fail("tag");
  }
  int outl = 0;
  if (EVP_CipherFinal_ex(ctx, out + in.size(), &outl) != 1) {
    // A wrong tag is an ordinary answer, so no error may linger in the thread's OpenSSL queue for
    // later calls to find.
    ERR_clear_error();
    return false;
  }
  return true;
}

}  // namespace pelk::cipher::gcm
