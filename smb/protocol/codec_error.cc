#include "smb/protocol/codec_error.h"

namespace pelk::smb {

CodecError CodecError::eof(size_t position, size_t needed, size_t remaining) {
  return CodecError{Kind::Eof, position,
                    "unexpected end of input: " + std::to_string(needed) + " bytes needed, " +
                        std::to_string(remaining) + " remaining",
                    {}};
}

CodecError CodecError::assertion(size_t position, std::string message) {
  return CodecError{Kind::Assertion, position, std::move(message), {}};
}

CodecError CodecError::within(std::string_view field, std::string_view structure) && {
  contexts.push_back(field_context(field, structure));
  return std::move(*this);
}

std::string CodecError::text() const {
  std::string out = message + " at byte " + std::to_string(position);
  for (const std::string& c : contexts) {
    out += "; ";
    out += c;
  }
  return out;
}

std::string field_context(std::string_view field, std::string_view structure) {
  std::string out = "While parsing field '";
  out += field;
  out += "' in ";
  out += structure;
  return out;
}

}  // namespace pelk::smb
