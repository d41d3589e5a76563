// The short-body table the request parsers' tests share: a valid body of one request and the
// byte where each of its fields begins. Cut just before a field, the body must fail on that
// field, named with its structure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "smb/protocol/codec_error.h"
#include "smb/protocol/proto_error.h"
#include "smb/protocol/reader.h"

namespace pelk::smb {

struct FieldStart {
  const char* field;
  size_t start;
};

struct ShortBodyCase {
  const char* structure;
  Bytes body;  // parses whole
  std::vector<FieldStart> fields;
  // The parser: none when the body parses, else the failure.
  std::function<std::optional<ProtoError>(std::span<const uint8_t>)> parse;
};

template <class Request>
std::function<std::optional<ProtoError>(std::span<const uint8_t>)> parser_of() {
  return [](std::span<const uint8_t> body) -> std::optional<ProtoError> {
    auto r = Request::parse(body);
    if (r.ok()) return std::nullopt;
    return std::move(r).error();
  };
}

inline void expect_each_short_field_named(const ShortBodyCase& c) {
  ASSERT_FALSE(c.parse(c.body).has_value()) << c.structure << ": the whole body does not parse";
  for (const FieldStart& f : c.fields) {
    const std::span<const uint8_t> cut(c.body.data(), f.start);
    auto failed = c.parse(cut);
    ASSERT_TRUE(failed.has_value()) << c.structure << " cut before " << f.field << " parsed";
    const auto* codec = failed->as<ProtoError::Codec>();
    ASSERT_NE(codec, nullptr) << failed->display();
    ASSERT_FALSE(codec->error.contexts.empty());
    EXPECT_EQ(codec->error.contexts.back(), field_context(f.field, c.structure)) << failed->display();
  }
}

}  // namespace pelk::smb
