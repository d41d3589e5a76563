/*
 * Decodes the store replies into plain structs and builds the payloads that ask for them. A
 * decoder runs one WireReader over the body and reads the fields strictly in wire order. Since a
 * failed read leaves the reader at the end, the decoders can read on and test a run of fields
 * together afterwards. Status shares readAway with Away and goes on with the same reader, whose
 * cursor then stands at the move state.
 */
#include "app/spine/daemon/store_wire.h"

#include "daemon/service/serve/wire/put.h"

namespace pelk::app::StoreWire {
namespace {

// The caller passes the highest enumerator as last; one added to the enumeration needs a higher
// last here, or its byte fails the whole reply.
template <class E>
std::optional<E> enumByte(WireReader& in, uint8_t last) {
  auto b = in.u8();
  if (!b || *b > last) return std::nullopt;
  return static_cast<E>(*b);
}

std::optional<Away> readAway(WireReader& in) {
  Away a;
  auto place = enumByte<Place>(in, 4);
  auto flags = in.u8();
  auto skipped = in.u8();
  auto disk = in.text();
  auto second = in.text();
  auto answer = in.text();
  auto fourth = in.text();
  auto files = in.u64();
  auto bytes = in.u64();
  // Three of these fields are tested for presence and then dropped; reading them keeps the later
  // fields at their right offsets.
  if (!place || !flags || !skipped || !disk || !second || !answer || !fourth || !files || !bytes) return std::nullopt;
  a.place = *place;
  a.noticeDue = *flags & 0x01;
  a.usingThisDevice = *flags & 0x02;
  a.previousAway = *flags & 0x04;
  a.disk = std::move(*disk);
  a.answer = std::move(*answer);
  a.waitingFiles = *files;
  a.waitingBytes = *bytes;
  return a;
}

}  // namespace

std::optional<Away> Away::decode(BodyView body) {
  WireReader in(body);
  return readAway(in);
}

std::optional<Status> Status::decode(BodyView body) {
  WireReader in(body);
  auto away = readAway(in);
  if (!away) return std::nullopt;
  auto state = in.u8();
  // States 1 and 2 both decode as moving, so a Status does not tell them apart; 3 fails the reply.
  if (!state || *state > 2) return std::nullopt;
  auto pause = enumByte<Pause>(in, 7);
  auto figure = in.u64();
  auto from = in.text();
  auto fromPath = in.text();
  auto toPath = in.text();
  auto moved = in.u64();
  auto toMove = in.u64();
  if (!pause || !figure || !from || !fromPath || !toPath || !moved || !toMove) return std::nullopt;
  // Filled by position: from, fromPath and toPath are all strings, so a swap here would still
  // compile.
  return Status{std::move(*away), *state != 0, *pause, *figure, std::move(*from), std::move(*fromPath),
                std::move(*toPath), *moved, *toMove};
}

std::optional<Check> Check::decode(BodyView body) {
  WireReader in(body);
  auto verdict = enumByte<Verdict>(in, 2);
  auto why = in.text();
  auto action = in.text();
  auto note = in.text();
  auto fs = enumByte<Filesystem>(in, 3);
  auto needed = in.u64();
  auto resident = in.u64();
  auto freeAbove = in.u64();
  auto floor = in.u64();
  auto mbps = in.u32();
  if (!verdict || !why || !action || !note || !fs || !needed || !resident || !freeAbove || !floor || !mbps) {
    return std::nullopt;
  }
  return Check{*verdict, std::move(*why), std::move(*action), std::move(*note), *fs,
               *needed,  *resident,       *freeAbove,         *floor,           *mbps};
}

std::optional<Moved> Moved::decode(BodyView body) {
  WireReader in(body);
  auto started = in.u8();
  if (!started || *started > 1) return std::nullopt;
  auto why = in.text();
  auto action = in.text();
  if (!why || !action) return std::nullopt;
  // The byte is inverted: 0 means the move started, 1 that it did not.
  return Moved{*started == 0, std::move(*why), std::move(*action)};
}

Bytes storeStatusRequest(std::string_view driveID) { return wireString(driveID); }

Bytes storeCheckRequest(std::string_view driveID, std::string_view path) {
  Bytes out = wireString(driveID);
  appendWireString(path, out);
  return out;
}

Bytes moveRequest(std::string_view driveID, std::string_view destination, bool letGoOfOldDisk) {
  Bytes out = storeCheckRequest(driveID, destination);
  wire::put_u8(out, letGoOfOldDisk ? 2 : 0);
  return out;
}

Bytes storeAwayRequest(std::string_view driveID, bool keepCacheHere) {
  Bytes out = wireString(driveID);
  wire::put_u8(out, keepCacheHere ? 1 : 0);
  return out;
}

}  // namespace pelk::app::StoreWire
