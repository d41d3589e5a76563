// CodecError: why the codec layer could not read (or write) a field. It carries its kind, the byte
// position in the input where it happened and the field contexts gathered on the way out
// ("While parsing field 'file_id' in SetInfoRequest"), innermost first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::smb {

struct CodecError {
  enum class Kind {
    Eof,        // the input ended before the field did
    Assertion,  // a field was read but its value is refused
  };

  Kind kind = Kind::Eof;
  size_t position = 0;
  std::string message;
  std::vector<std::string> contexts;

  static CodecError eof(size_t position, size_t needed, size_t remaining);
  static CodecError assertion(size_t position, std::string message);

  // Adds the context of the field whose read failed; answers the error for passing it on.
  CodecError within(std::string_view field, std::string_view structure) &&;

  // "{message} at byte {position}", then "; {context}" for each context, innermost first.
  std::string text() const;
};

// "While parsing field '{field}' in {structure}".
std::string field_context(std::string_view field, std::string_view structure);

}  // namespace pelk::smb
