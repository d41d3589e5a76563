/*
 * Builds the object-store client's failures, words them for people, and sorts them for retry and
 * credential decisions. The factories fill in just the fields that text() reads for their kind, so
 * no sentence shows a field left at its default. store_error() then carries the finished sentence
 * into the store interface's error, where the kind and that text are what remains.
 */
#include "daemon/remote/s3/r2_error.h"

namespace pelk::s3 {

R2Error R2Error::config(std::string m) {
  R2Error e;
  e.kind = Kind::Config;
  e.message = std::move(m);
  return e;
}

R2Error R2Error::http(std::string m) {
  R2Error e;
  e.kind = Kind::Http;
  e.message = std::move(m);
  return e;
}

R2Error R2Error::protocol(std::string m) {
  R2Error e;
  e.kind = Kind::Protocol;
  e.message = std::move(m);
  return e;
}

R2Error R2Error::status_error(std::string_view label, std::string_view key, uint16_t status,
                              std::string excerpt) {
  R2Error e;
  e.kind = Kind::Status;
  e.label = label;
  e.key = key;
  e.status = status;
  e.excerpt = std::move(excerpt);
  return e;
}

R2Error R2Error::short_read(std::string_view key, uint32_t wanted, uint64_t got) {
  R2Error e;
  e.kind = Kind::Short;
  e.key = key;
  e.wanted = wanted;
  e.got = got;
  return e;
}

R2Error R2Error::bad_range(std::string_view key, uint64_t offset, uint32_t length) {
  R2Error e;
  e.kind = Kind::BadRange;
  e.key = key;
  e.offset = offset;
  e.length = length;
  return e;
}

std::string R2Error::text() const {
  switch (kind) {
    case Kind::Config:
      return "r2 config: " + message;
    case Kind::Http:
      return "r2 http: " + message;
    case Kind::Status:
      return "r2 " + label + " " + key + ": HTTP " + std::to_string(status) + ": " + excerpt;
    case Kind::Short:
      return "r2 get " + key + ": wanted " + std::to_string(wanted) + " bytes, got " + std::to_string(got);
    case Kind::BadRange:
      // The range is shown as offset+length because a refused range may have no last byte to name:
      // offset 0 with length 0 reads "range 0+0 is not a byte range".
      return "r2 get " + key + ": range " + std::to_string(offset) + "+" + std::to_string(length) +
             " is not a byte range";
    case Kind::Protocol:
      return "r2 " + message;
  }
  return message;
}

bool R2Error::is_transient() const {
  if (kind == Kind::Http) return true;
  if (kind != Kind::Status) return false;
  // So 503 and 301 are tried again, while 404, 412 and 416 are final.
  return (status >= 300 && status <= 399) || status == 408 || status == 429 ||
         (status >= 500 && status <= 599);
}

bool R2Error::credential_refused() const {
  if (kind != Kind::Status || (status != 403 && status != 400)) return false;
  for (std::string_view code : {"ExpiredToken", "InvalidAccessKeyId", "InvalidToken", "SignatureDoesNotMatch"}) {
    // The name must fill a whole Code element: a 403 that mentions ExpiredToken just in its
    // Message does not match, nor does a 403 with AccessDenied.
    std::string tagged = "<Code>";
    tagged.append(code).append("</Code>");
    if (excerpt.find(tagged) != std::string::npos) return true;
  }
  return false;
}

snapshot::StoreError store_error(const R2Error& e) {
  using snapshot::StoreError;
  // The text is taken before the switch, and each path moves it out once.
  std::string text = e.text();
  switch (e.kind) {
    case R2Error::Kind::Status:
      if (e.status == 404) return StoreError::missing(std::move(text));
      if (e.status == 412) return StoreError::conflict(std::move(text));
      if (e.status == 416) return StoreError::content(std::move(text));
      return StoreError::failed(std::move(text));
    case R2Error::Kind::Short:
    case R2Error::Kind::BadRange:
    case R2Error::Kind::Protocol:
      return StoreError::content(std::move(text));
    case R2Error::Kind::Config:
    case R2Error::Kind::Http:
      return StoreError::failed(std::move(text));
  }
  return StoreError::failed(std::move(text));
}

}  // namespace pelk::s3
