// The client over HTTPS: a loopback TLS server whose certificate a test authority made moments
// ago. Only the authority the client is told to trust lets a request through, and the name on the
// certificate must be the host asked for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "daemon/remote/s3/http_agent.h"
#include "platform/threads.h"
#include "testing/loopback_listener.h"
#include "testing/temp_dir.h"

namespace pelk::s3 {
namespace {

// Lets a unique_ptr release OpenSSL's objects, which need their own free functions rather than
// delete.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// A certificate with the private key that belongs to it. An authority's pair is handed back to
// issue to sign further certificates.
struct Issued {
  KeyPtr key;
  CertPtr cert;
};

// Adds one extension, given as text, to cert. X509_add_ext stores a copy, so the extension made
// here is freed here. A failed ASSERT leaves only this function, and issue goes on with the next
// step.
void extend(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both certificates because key identifiers are computed from them: "hash"
  // from the subject's public key, "keyid" from the issuer's own identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr) << value;
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for name, signed by the issuer (self-signed, as an authority, without one).
Issued issue(const std::string& name, const Issued* issuer, long serial) {
  Issued out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  // The field counts from zero, so 2 means X.509 version 3, the one that has extensions.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Valid from an hour before now until a day after.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 86400);
  X509_set_pubkey(c, out.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer and is signed with its own key.
  X509* signer = issuer ? issuer->cert.get() : c;
  X509_set_issuer_name(c, X509_get_subject_name(signer));
  // The subject's identifier goes in first: in a self-signed certificate the authority identifier
  // is looked up in this same certificate. Both need the public key set above.
  extend(c, signer, NID_subject_key_identifier, "hash");
  extend(c, signer, NID_authority_key_identifier, "keyid:always");
  if (issuer == nullptr) {
    extend(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    extend(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    extend(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    extend(c, signer, NID_ext_key_usage, "serverAuth");
    // The only name a client can match is this DNS entry; no IP address is listed, and the last
    // case of the test relies on that.
    extend(c, signer, NID_subject_alt_name, ("DNS:" + name).c_str());
  }
  // Signing comes last because the signature covers every field and extension set above.
  EXPECT_GT(X509_sign(c, issuer ? issuer->key.get() : out.key.get(), EVP_sha256()), 0);
  return out;
}

// Writes the certificate alone, without its key, and returns the path in the form ca_file takes.
std::string write_pem(const testing::TempDir& dir, const std::string& name, X509* cert) {
  const std::string path = dir.join(name);
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  PEM_write_X509(f, cert);
  std::fclose(f);
  return path;
}

// Answers every request on 127.0.0.1 with 200 "ok" over TLS, one connection at a time, and
// counts the requests that got through the handshake.
class TlsServer {
 public:
  explicit TlsServer(const Issued& server) : ctx_(SSL_CTX_new(TLS_server_method())) {
    // A client may close before the server's closing alert goes out, as the daemon's peers may.
    platform::ignore_sigpipe();
    // The context takes references of its own to the certificate and key, so the caller's Issued
    // keeps its ownership.
    SSL_CTX_use_certificate(ctx_, server.cert.get());
    SSL_CTX_use_PrivateKey(ctx_, server.key.get());
    const testing::LoopbackListener l = testing::listen_on_loopback(8);
    EXPECT_GE(l.fd, 0) << "no loopback listener";
    listener_ = l.fd;
    port_ = l.port;
    // Started last, because loop uses the context and the listener without a lock.
    thread_ = std::thread([this] { loop(); });
  }
  ~TlsServer() {
    // The thread has to be joined before the listener is closed and the context freed, since loop
    // uses both until it returns.
    stop_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(ctx_);
  }
  int port() const { return port_; }
  int served() const { return served_.load(); }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // Waits at most 50 ms at a time, so that stop_ is noticed even when no client connects; a
      // blocking accept would hold up the destructor's join.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Keeps a client that falls silent from blocking the only thread, and with it the
      // destructor, in a read.
      timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      // A refused handshake skips answer, so it leaves served_ as it was. SSL_free does not close
      // a descriptor set by SSL_set_fd, hence the separate close.
      if (SSL_accept(ssl) == 1) answer(ssl);
      SSL_free(ssl);
      ::close(fd);
      // OpenSSL's error queue belongs to the thread, so errors of a failed handshake would
      // otherwise carry over to the next connection.
      ERR_clear_error();
    }
  }
  void answer(SSL* ssl) {
    std::string head;
    char buf[4096];
    // The head may arrive over several reads, so its end is searched for in all the text gathered
    // so far.
    while (head.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      head.append(buf, static_cast<size_t>(n));
    }
    // Counted before the reply goes out: a client that holds its answer then finds the count
    // already raised.
    ++served_;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
    SSL_shutdown(ssl);
  }

  SSL_CTX* ctx_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

// One server runs through all cases, and its certificate stays the same; just the trusted file or
// the host asked for changes.
TEST(Tls, OnlyTheTrustedAuthorityAndTheCertificatesOwnNamePass) {
  testing::TempDir dir("tls");
  const Issued authority = issue("pelk test authority", nullptr, 1);
  const Issued stranger = issue("another authority", nullptr, 2);
  const Issued server = issue("localhost", &authority, 3);
  const std::string trusted = write_pem(dir, "authority.pem", authority.cert.get());
  const std::string other = write_pem(dir, "stranger.pem", stranger.cert.get());
  TlsServer tls(server);
  const std::string port = std::to_string(tls.port());

  struct Case {
    const char* what;
    std::optional<std::string> ca_file;
    std::string host;  // the name asked for; the certificate names localhost
    bool passes;
  };
  const std::vector<Case> cases = {
      {"the authority that issued the certificate", trusted, "localhost", true},
      {"another authority", other, "localhost", false},
      {"the system's trust roots", std::nullopt, "localhost", false},
      {"a name the certificate does not carry", trusted, "127.0.0.1", false},
  };
  // Exchanges that should have succeeded so far. The server's count is cumulative, so it must be 1
  // after the first case and still 1 after each refused one.
  int passed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trusted file is a setting of the agent, so each case builds its own.
    HttpAgent agent(AgentSettings{.ca_file = c.ca_file});
    HttpRequest req;
    req.method = "GET";
    req.host = c.host + ":" + port;
    req.url = "https://" + req.host + "/bkt/k";
    req.limits.overall = Millis(10'000);
    const HttpExchange out = agent.send(req);
    if (c.passes) {
      ASSERT_FALSE(out.failure.has_value()) << *out.failure;
      EXPECT_EQ(out.head.status, 200);
      EXPECT_EQ(std::string(out.body.begin(), out.body.end()), "ok");
      ++passed;
    } else {
      ASSERT_TRUE(out.failure.has_value());
      // No reply head was read, so the status keeps its initial 0.
      EXPECT_EQ(out.head.status, 0);
    }
    EXPECT_EQ(tls.served(), passed) << "no request goes past a refused certificate";
  }
}

}  // namespace
}  // namespace pelk::s3
