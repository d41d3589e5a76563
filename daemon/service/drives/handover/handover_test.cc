/*
 * Exercises sign-in, drive-key handover, grants and adoption by calling the operations directly on
 * hand-built request bodies. BodyOf and request make the wire input; a test then compares the
 * reply bytes or error sentence with what it expects, and often the lines captured from stderr and
 * the files left in a temporary directory as well. HandoverTest supplies that directory and the
 * log. DriveKeysTest adds a fleet with three waiting drives and one open, and AdoptTest a fleet
 * with one served drive and no drives folder yet. Messages are matched word for word, so rewording
 * one in the daemon breaks tests here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "daemon/service/drives/credentials/handover.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/drives/handover/adopt.h"
#include "daemon/service/drives/handover/device_keys.h"
#include "daemon/service/drives/handover/drive_keys.h"
#include "daemon/service/drives/handover/grant.h"
#include "daemon/service/drives/handover/sign_in.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "testing/x25519_pair.h"

namespace pelk::service::handover {
namespace {

namespace fs = std::filesystem;

// Its last 12 characters, 9r4s6t8w0xyz, are the folder name the adopt tests expect.
const std::string kDriveId = "01hq3v8k2m5n7p9r4s6t8w0xyz";  // 26 lower-case Crockford characters
// The pending drive whose key never opens, and the start of ids no slot has (one character more
// makes an id).
const std::string kWaitingId = "01hq3v8k2m5n7p9r4s6t8w000w";
const std::string kOtherId = "01hq3v8k2m5n7p9r4s6t8w000";

// The request keeps the address of the progress writer, so the writer is static and outlives each
// request returned from here. It answers true to every report.
wire::Request request(std::vector<uint8_t> body) {
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  wire::Request r;
  r.body = std::move(body);
  r.progress = &progress;
  return r;
}

// Builds a body field by field in call order. text and raw return the same object so that calls
// chain, and reading bytes at the end copies the vector out before the temporary dies.
struct BodyOf {
  wire::Bytes bytes;
  BodyOf& text(std::string_view t) {
    wire::put_text(bytes, t);
    return *this;
  }
  BodyOf& raw(size_t n, uint8_t b) {
    bytes.insert(bytes.end(), n, b);
    return *this;
  }
};

// A success becomes "(success)", so a test that expects a refusal fails with a readable mismatch
// instead of reading an error that is not there.
std::string error_text(const wire::OpResult& r) { return r.ok() ? "(success)" : wire::text_of(r.error()); }

// The X25519 base point: a public key any sealing accepts.
envelope::Key base_point() {
  envelope::Key k{};
  k[0] = 9;
  return k;
}

// A predictable key whose bytes count up from seed: key_of(2) is 2, 3, 4 and so on. Different
// seeds give different keys, so opening to the wrong one shows in a comparison.
envelope::Key key_of(uint8_t seed) {
  envelope::Key k{};
  for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed + i);
  return k;
}

// An x25519 stanza of the drive, as the control plane would deliver it.
std::string stanza_text(const std::string& drive, const std::string& recipient) {
  envelope::Envelope e(drive);
  EXPECT_TRUE(e.add_x25519(recipient, base_point(), key_of(3)).ok());
  std::string text = e.render();
  // Cuts off the header line, which holds "pelk-envelope-v1" and the drive id, because a stanza is
  // handed over without it.
  return text.substr(text.find('\n') + 1);
}

// gtest builds a new fixture for each test, so each has its own directory with its own daemon.log,
// and a test can read back what it alone logged.
class HandoverTest : public ::testing::Test {
 protected:
  HandoverTest() { configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }}); }
  testing::TempDir dir;
};

// Follows one Handover from a count of 0, through four malformed bodies that must leave it
// untouched, to two sign-ins of which the later stays. Both tokens contain the word SECRET, so one
// search finds a leak of either.
TEST_F(HandoverTest, SignInCountsHandoversAndNeverWritesTheToken) {
  const std::string token = "tok-SECRET-4b1d";
  Handover held;
  std::vector<uint8_t> zero(8, 0);
  EXPECT_EQ(*sign_in(request({}), held, std::nullopt), zero);

  testing::StderrCapture err;
  // In order: an empty organisation, an empty token, a token whose length field is cut short, and
  // a token one byte shorter than its length says. They share one sentence, so the answer does not
  // tell which field was bad.
  struct Bad {
    std::vector<uint8_t> body;
  } bad[] = {
      {BodyOf{}.text("").text(token).bytes},
      {BodyOf{}.text("org-1").text("").bytes},
      {BodyOf{}.text("org-1").raw(1, 0).bytes},                     // the token's length cut short
      {[&] { auto b = BodyOf{}.text("org-1").text(token).bytes; b.pop_back(); return b; }()},
  };
  for (const Bad& b : bad) {
    wire::OpResult r = sign_in(request(b.body), held, "https://gw.example.test");
    EXPECT_EQ(error_text(r), "a session handover must carry both an organisation id and a token");
  }
  EXPECT_EQ(held.generation(), 0u);
  EXPECT_FALSE(held.held());

  // Without a gateway the session is still taken and counted; the log line is what differs. The
  // count asked for after both sign-ins is therefore 2, sent as eight bytes with the highest
  // first.
  EXPECT_EQ(*sign_in(request(BodyOf{}.text("org-1").text(token).bytes), held, std::nullopt), wire::Bytes{});
  EXPECT_EQ(*sign_in(request(BodyOf{}.text("org-2").text(token + "2").bytes), held, "https://gw.example.test"),
            wire::Bytes{});
  EXPECT_EQ(*sign_in(request({}), held, std::nullopt), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(held.held()->org, "org-2");
  EXPECT_EQ(held.held()->token, token + "2");
  EXPECT_EQ(err.count("this Mac signed in to organisation org-1, but PELK_GATEWAY_URL is unset, so NOTHING will lease "
                      "with it and every drive keeps the credential it already had"),
            1u);
  EXPECT_EQ(err.count("this Mac signed in to organisation org-2; every drive will mint its next credential through "
                      "https://gw.example.test"),
            1u);
  EXPECT_EQ(err.count("SECRET"), 0u);
  auto logged = platform::read_file(dir.join("daemon.log"));
  EXPECT_EQ(logged.ok() ? logged->find("SECRET") : std::string::npos, std::string::npos);
}

// Slot "waiting" (pending, its key never opens) with a readable envelope; "broken" (pending) whose
// envelope does not parse; "missing" (pending) without one; "open" serving.
class DriveKeysTest : public HandoverTest {
 protected:
  // The waiting envelope seals the same key twice, once under a device secret and once to mac-a.
  // The listing test expects mac-a's stanza alone to be reported.
  DriveKeysTest() {
    envelope::Envelope e(kWaitingId);
    EXPECT_TRUE(e.add_secret("device-local", key_of(1), key_of(2)).ok());
    EXPECT_TRUE(e.add_x25519("mac-a", base_point(), key_of(2)).ok());
    dir.write("waiting/key.envelope", e.render());
    dir.write("broken/key.envelope", "not an envelope\n");
    fs::create_directories(dir.join("missing"));
    // The callback takes the place of really opening a drive: it counts the attempt, refuses every
    // slot but the one named open, and gives that one key_of(2). Its refusal text comes back in
    // the grant test as the reason a waiting drive cannot be granted. It uses this, so opens is
    // declared before fleet and outlives it.
    fleet = std::make_unique<Fleet>(
        std::vector<SlotPlan>{{kWaitingId, "waiting", dir.join("waiting"), {}},
                              {"drive-b", "broken", dir.join("broken"), {}},
                              {"drive-m", "missing", dir.join("missing"), {}},
                              {"drive-o", "open", dir.join("open"), {}}},
        64, 4, [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
          ++opens;
          if (r.name != "open") return Err(std::string("its key is sealed to this Mac and has not been handed down"));
          auto d = std::make_shared<Daemon>();
          d->name = d->label = r.name;
          d->root = r.root;
          d->key = key_of(2);
          return d;
        });
    // This first mount already makes attempts and logs refusals. The capture keeps those lines off
    // the test output, and a test that counts attempts must start from the value opens has by
    // then.
    testing::StderrCapture quiet;
    fleet->mount_pending();
  }
  int opens = 0;
  std::unique_ptr<Fleet> fleet;
  DeviceKeys keys;
};

// The reply is a u32 count of drives, then for each its id, its name, a u32 count of senders, and
// for each sender a recipient name and a 32-byte public key. Three drives wait but two have no
// usable envelope, so the count is 1.
TEST_F(DriveKeysTest, AnEmptyRequestListsWaitingDrivesWithTheirX25519Senders) {
  testing::StderrCapture err;
  wire::OpResult r = drive_keys(*fleet, request({}), keys);
  ASSERT_TRUE(r.ok()) << error_text(r);
  wire::Body b(*r);
  ASSERT_EQ(b.u32().value(), 1u);
  EXPECT_EQ(b.str().value(), kWaitingId);
  EXPECT_EQ(b.str().value(), "waiting");
  ASSERT_EQ(b.u32().value(), 1u);
  EXPECT_EQ(b.str().value(), "mac-a");
  EXPECT_EQ(b.left(), 32u);
  EXPECT_EQ(err.count("pelkos-daemon: broken: waiting, and its key envelope at " + dir.join("broken/key.envelope") +
                      " does not parse ("),
            1u);
  EXPECT_EQ(err.count("pelkos-daemon: missing: waiting, and its key envelope at " + dir.join("missing/key.envelope") +
                      " cannot be read ("),
            1u);
  // Counted once although two faults were logged: this ending belongs to the envelope that cannot
  // be read, and the line about the one that does not parse ends differently.
  EXPECT_EQ(err.count("), so no computer can be asked to open it"), 1u);
}

// The application asks for the waiting list every few seconds while a drive waits: each drive's
// envelope fault is said once per cause, again when its cause changes, and again after the envelope
// was read well in between; a drive whose fault stays says it once whatever the other does.
TEST_F(DriveKeysTest, AnEnvelopeFaultIsSaidOncePerCauseOverTheAsks) {
  enum class Envelope { missing, folder, garbage, good };
  struct Round {
    Envelope envelope;
    const char* said;  // the end of the fault line said of "missing"; none: nothing said of it
  };
  const std::string no_parse = " does not parse (";
  // Counting from 0, round 7 repeats the cause of round 0 and is said again, because just the last
  // cause is remembered and that was the garbage of round 6. Round 10 has the same cause as round
  // 7, the last one said, yet it is news because the good reads of rounds 8 and 9 cleared the
  // record.
  const Round rounds[] = {
      {Envelope::missing, ": No such file or directory), so no computer can be asked to open it"},
      {Envelope::missing, nullptr},
      {Envelope::missing, nullptr},
      {Envelope::folder, ": Is a directory), so no computer can be asked to open it"},
      {Envelope::folder, nullptr},
      {Envelope::garbage, " does not parse (this is not a pelkOS key envelope"},
      {Envelope::garbage, nullptr},
      {Envelope::missing, ": No such file or directory), so no computer can be asked to open it"},
      {Envelope::good, nullptr},
      {Envelope::good, nullptr},
      {Envelope::missing, ": No such file or directory), so no computer can be asked to open it"},
      {Envelope::missing, nullptr},
  };
  const std::string path = dir.join("missing/key.envelope");
  const std::string good = platform::read_file(dir.join("waiting/key.envelope")).value();
  const std::string missing_line = "pelkos-daemon: missing: waiting, and its key envelope at " + path;
  const std::string broken_line =
      "pelkos-daemon: broken: waiting, and its key envelope at " + dir.join("broken/key.envelope") + no_parse;
  // One record lives through all the rounds, and it is separate from the daemon's shared one, so
  // other tests cannot change what counts as news here.
  WaitingFaults faults;
  int round = 0;
  for (const Round& r : rounds) {
    // The path is a file in some rounds and a folder in others, so it is cleared first. A missing
    // round needs nothing more.
    fs::remove_all(path);
    if (r.envelope == Envelope::folder) fs::create_directories(path);
    if (r.envelope == Envelope::garbage) dir.write("missing/key.envelope", "not an envelope either\n");
    if (r.envelope == Envelope::good) dir.write("missing/key.envelope", good);
    // A new capture each round makes the counts below those of this round, not a running total.
    testing::StderrCapture err;
    wire::OpResult listed = drive_keys(*fleet, request({}), keys, faults);
    ASSERT_TRUE(listed.ok()) << error_text(listed);
    // The good envelope is a copy of the waiting drive's, so in those rounds this drive is listed
    // too and the count goes from 1 to 2.
    EXPECT_EQ(wire::Body(*listed).u32().value(), r.envelope == Envelope::good ? 2u : 1u) << "round " << round;
    EXPECT_EQ(err.count(missing_line), r.said ? 1u : 0u) << "round " << round << ": " << err.text();
    if (r.said) {
      EXPECT_EQ(err.count(r.said), 1u) << "round " << round << ": " << err.text();
    }
    EXPECT_EQ(err.count(broken_line), round == 0 ? 1u : 0u) << "round " << round << ": " << err.text();
    EXPECT_EQ(err.count("Mac"), 0u) << "round " << round;
    ++round;
  }
}

// An entry is a drive id, a recipient name and 64 bytes of material. Well-formed material is kept
// even when it opens nothing, as the find calls after the first handover show.
TEST_F(DriveKeysTest, AHandoverThatOpensNothingSaysSoAndMalformedEntriesStopIt) {
  testing::StderrCapture err;
  int before = opens;
  wire::Bytes entry = BodyOf{}.text(kWaitingId).text("mac-a").raw(64, 7).bytes;
  wire::OpResult r = drive_keys(*fleet, request(entry), keys);
  ASSERT_TRUE(r.ok()) << error_text(r);
  EXPECT_EQ(*r, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 3}));
  // One entry for one drive still causes three attempts: a handover retries each waiting slot and
  // leaves the open drive alone.
  EXPECT_EQ(opens - before, 3);
  EXPECT_EQ(err.count("pelkos-daemon: this Mac handed down the means to open 1 drive key(s) from its own sealed stanza"), 1u);
  EXPECT_EQ(err.count("pelkos-daemon: the handover opened NO drive; 3 still waiting. Either this Mac holds no stanza on "
                      "them, or the agreement it sent does not match the stanza it named"),
            1u);
  ASSERT_TRUE(keys.find(kWaitingId));
  EXPECT_EQ(keys.find(kWaitingId)->recipient, "mac-a");
  EXPECT_EQ(keys.find(kWaitingId)->material[63], 7);

  // Entries are kept as they are read, so a bad second entry ends the request with the first
  // already held: the ids ending in x and y are found below, the one ending in z is not. That last
  // entry carries 63 bytes where 64 are needed.
  struct Case {
    wire::Bytes body;
    std::string error;
  } cases[] = {
      {BodyOf{}.text(kOtherId + "x").text("mac-x").raw(64, 1).text("").text("mac-a").raw(64, 1).bytes,
       "a drive-key handover must name both a drive and the recipient this Mac is sealed to"},
      {BodyOf{}.text(kOtherId + "y").text("mac-y").raw(64, 1).text(kOtherId + "z").text("mac-z").raw(63, 1).bytes,
       "short body"},
  };
  before = opens;
  for (const Case& c : cases) EXPECT_EQ(error_text(drive_keys(*fleet, request(c.body), keys)), c.error);
  EXPECT_EQ(opens, before);  // nothing is mounted after a malformed handover
  EXPECT_TRUE(keys.find(kOtherId + "x"));
  EXPECT_TRUE(keys.find(kOtherId + "y"));
  EXPECT_FALSE(keys.find(kOtherId + "z"));
  // Still the one line from the well-formed handover: a body that fails partway is not announced.
  EXPECT_EQ(err.count("handed down the means"), 1u);
}

// What a handover may leave in the map: entries for drive ids only, one per drive (the newest),
// and no more drives than the cap, however many entries a peer sends.
TEST_F(DriveKeysTest, OnlyDriveIdsAreKeptOneEntryADriveAndNoMoreDrivesThanTheCap) {
  testing::StderrCapture err;
  auto held = [&] { return keys.locked().keys.size(); };
  // The first id is quoted by its first 64 bytes, an ellipsis and its full size, which bounds the
  // error text. The others have the wrong length or, like the one ending in i, have 26 characters
  // but one outside the Crockford alphabet, which lacks i, l, o and u.
  struct Refused {
    std::string id;
    std::string error;
  } refused[] = {
      {std::string(65535, 'q'),
       "\"" + std::string(64, 'q') + "\"\xE2\x80\xA6 (65535 bytes) is not a 26-character Crockford drive id"},
      {"drive-q", "\"drive-q\" is not a 26-character Crockford drive id"},
      {kOtherId + "i", "\"" + kOtherId + "i\" is not a 26-character Crockford drive id"},
      {kOtherId + "xx", "\"" + kOtherId + "xx\" is not a 26-character Crockford drive id"},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(error_text(drive_keys(*fleet, request(BodyOf{}.text(r.id).text("mac-a").raw(64, 1).bytes), keys)),
              r.error);
  }
  EXPECT_EQ(held(), 0u);

  BodyOf many;
  // A thousand entries name one drive, so one is held and it is the last. Its bytes are 999 cut to
  // eight bits, 999 - 768 = 231. The log line counts entries, hence 1000 and not 1.
  for (int i = 0; i < 1000; ++i) many.text(kWaitingId).text("mac-" + std::to_string(i)).raw(64, static_cast<uint8_t>(i));
  ASSERT_TRUE(drive_keys(*fleet, request(many.bytes), keys).ok());
  EXPECT_EQ(held(), 1u);
  EXPECT_EQ(keys.find(kWaitingId)->recipient, "mac-999");
  EXPECT_EQ(keys.find(kWaitingId)->material[0], static_cast<uint8_t>(999));
  EXPECT_EQ(err.count("this Mac handed down the means to open 1000 drive key(s)"), 1u);

  BodyOf up_to_cap;
  // Starting at 1 adds 256 - 1 = 255 new ids; with the waiting drive already held that makes
  // exactly the cap.
  for (size_t i = 1; i < kDeviceKeyCap; ++i) up_to_cap.text(encode_drive_id(i)).text("mac-a").raw(64, 1);
  ASSERT_TRUE(drive_keys(*fleet, request(up_to_cap.bytes), keys).ok());
  EXPECT_EQ(held(), kDeviceKeyCap);
  // A drive already held is replaced; one more drive is refused.
  BodyOf over;
  // The first entry takes effect before the second, which would be drive 257, fails the request.
  // The replacement is not rolled back, as mac-new below shows.
  over.text(kWaitingId).text("mac-new").raw(64, 2).text(encode_drive_id(kDeviceKeyCap)).text("mac-a").raw(64, 1);
  EXPECT_EQ(error_text(drive_keys(*fleet, request(over.bytes), keys)),
            "the handed-down drive keys would cover 257 drives; the cap is 256");
  EXPECT_EQ(held(), kDeviceKeyCap);
  EXPECT_EQ(keys.find(kWaitingId)->recipient, "mac-new");
  EXPECT_FALSE(keys.find(encode_drive_id(kDeviceKeyCap)));
}

// Each case breaks one condition of a grant and keeps the others in order, so the sentence tells
// which check refused it.
TEST_F(DriveKeysTest, AGrantIsRefusedBeforeAnythingIsSealed) {
  const testing::X25519Pair other;
  const std::string other_name = envelope::device_recipient(other.public_key());
  // Takes at most 32 bytes from the real public key and pads a longer request with zeros: 31 gives
  // a body one byte short, 33 one with a byte left over.
  auto body = [&](std::string id, std::string recipient, size_t key_bytes) {
    BodyOf b;
    b.text(id).text(recipient);
    b.bytes.insert(b.bytes.end(), other.public_key().begin(), other.public_key().begin() + std::min<size_t>(key_bytes, 32));
    if (key_bytes > 32) b.raw(key_bytes - 32, 0);
    return b.bytes;
  };
  const std::string sealed_here = envelope::Envelope("drive-o").render();
  struct Case {
    wire::Bytes body;
    std::optional<std::string> envelope;  // the served drive's key.envelope, when it has one
    std::string error;
  } cases[] = {
      {body("drive-o", other_name, 33), sealed_here, "a grant carries one drive, one recipient and one public key"},
      {body("drive-o", other_name, 31), sealed_here, "short body"},
      {body("drive-q", other_name, 32), sealed_here,
       "this Mac does not serve drive drive-q, so it cannot seal its key to anyone"},
      {body(kWaitingId, other_name, 32), sealed_here, "waiting: its key is sealed to this Mac and has not been handed down"},
      {body("drive-o", other_name, 32), std::nullopt, "open: cannot read this drive's key envelope to grant from it: "},
      {body("drive-o", "mac-0123456789abcdef", 32), sealed_here,
       "open: refusing to seal this drive's key to mac-0123456789abcdef: the public key it names is " + other_name +
           "'s. A copy filed under one Mac's name and sealed to another's key is a substitution"},
      {body("drive-o", other_name, 32), envelope::Envelope("drive-x").render(),
       "open: this drive's key is sealed as drive-x, not drive-o, so a copy for another Mac would name a drive that "
       "Mac cannot find"},
  };
  testing::StderrCapture err;
  for (const Case& c : cases) {
    std::error_code ec;
    // In the first case there is no such file yet; this form of remove reports trouble through ec
    // instead of throwing. Each case then runs with exactly the envelope it names, or with none.
    fs::remove(dir.join("open/key.envelope"), ec);
    if (c.envelope) dir.write("open/key.envelope", *c.envelope);
    std::string got = error_text(grant(*fleet, request(c.body)));
    // Compared as a prefix, because the sentence about an unreadable envelope goes on with a
    // reason that the table does not spell out.
    EXPECT_EQ(got.substr(0, c.error.size()), c.error);
  }
  EXPECT_EQ(err.count("sealed this drive's key to"), 0u);
}

// Plays the receiving Mac: the test holds the recipient's key pair, asks twice for the same grant,
// and opens each reply with its own private half.
TEST_F(DriveKeysTest, EachGrantIsAFreshStanzaThatOpensToTheDrivesKeyForItsRecipientAlone) {
  const testing::X25519Pair other;
  const std::string name = envelope::device_recipient(other.public_key());
  envelope::Envelope own("drive-o");
  ASSERT_TRUE(own.add_secret("device-local", key_of(1), key_of(2)).ok());
  dir.write("open/key.envelope", own.render());
  const std::string before = *platform::read_file(dir.join("open/key.envelope"));
  wire::Bytes body = BodyOf{}.text("drive-o").text(name).bytes;
  body.insert(body.end(), other.public_key().begin(), other.public_key().end());
  testing::StderrCapture err;
  std::vector<std::string> stanzas;
  for (int i = 0; i < 2; ++i) {
    wire::OpResult r = grant(*fleet, request(body));
    ASSERT_TRUE(r.ok()) << error_text(r);
    wire::Body reply(*r);
    std::string stanza(reply.str().value());
    EXPECT_EQ(reply.left(), 0u);
    // The reply is a bare stanza, so the drive's header line is put back to make an envelope that
    // parses.
    auto joined = envelope::Envelope::parse("pelk-envelope-v1 drive-o\n" + stanza + "\n");
    ASSERT_TRUE(joined.ok()) << joined.error();
    ASSERT_EQ(joined->stanzas.size(), 1u);
    auto sender = joined->x25519_sender_public(name);
    ASSERT_TRUE(sender);
    // The recipient's private half and the sender's public key from the stanza give the shared
    // secret. The result must be key_of(2), the key the fixture gave the open drive.
    auto opened = joined->open_with_x25519_shared(name, other.agree(*sender), other.public_key());
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(*opened, key_of(2));
    stanzas.push_back(stanza);
  }
  // Drive, recipient and key are the same in both grants, so differing text shows that sealing
  // does not repeat itself.
  EXPECT_NE(stanzas[0], stanzas[1]);
  // Granting reads the drive's own envelope but must not add the new stanza to it; the copy goes
  // out in the reply.
  EXPECT_EQ(*platform::read_file(dir.join("open/key.envelope")), before);
  EXPECT_EQ(err.count("pelkos-daemon: open: sealed this drive's key to " + name + " for the control plane to deliver"), 2u);
}

// The drives folder is not created here, so a test can take its absence after a call as proof that
// nothing was added.
class AdoptTest : public HandoverTest {
 protected:
  AdoptTest() : fleet({{"01hq3v8k2m5n7p9r4s6t8wserv", "served", dir.join("served"), {}}}, 64, 4) {
    dir.write("served/label", "Served");
  }
  std::string drives() const { return dir.join("drives"); }
  // The body is id, label, stanza. An empty stanza asks for a new drive whose key is made here; a
  // filled one brings a drive whose key was sealed elsewhere.
  wire::OpResult adopt_with(std::string id, std::string label, std::string stanza) {
    return adopt(fleet, request(BodyOf{}.text(id).text(label).text(stanza).bytes), drives());
  }
  Fleet fleet;
};

// The reply is one byte: 1 when a folder was made, 0 when this Mac already has the drive.
TEST_F(AdoptTest, ANewDriveGetsItsFolderWithAnEnvelopeSealedToThisMacAndOnlyOnce) {
  testing::StderrCapture err;
  wire::OpResult r = adopt_with(kDriveId, "Studio", "");
  ASSERT_TRUE(r.ok()) << error_text(r);
  EXPECT_EQ(*r, wire::Bytes{1});
  const std::string folder = drives() + "/" + kDriveId.substr(14);
  EXPECT_EQ(platform::read_file(folder + "/id").value(), kDriveId);
  EXPECT_EQ(platform::read_file(folder + "/label").value(), "Studio");
  EXPECT_TRUE(fs::exists(folder + "/key.envelope"));
  // The finished folder must hold no bare key, and no .adopt- folder may stay behind beside it.
  EXPECT_FALSE(fs::exists(folder + "/key"));
  EXPECT_FALSE(fs::exists(drives() + "/.adopt-" + kDriveId.substr(14)));
  // Opening from the folder alone shows that the files written are enough to get the key back.
  auto key = envelope::open_local(folder);
  EXPECT_TRUE(key.ok()) << key.error().text;
  EXPECT_EQ(err.count("pelkos-daemon: " + folder + ": created drive " + kDriveId + "; it is served from the next start"), 1u);

  // The first repeat names the drive just created, the second a drive that the fleet already
  // serves; neither makes a folder.
  EXPECT_EQ(*adopt_with(kDriveId, "Studio", ""), wire::Bytes{0});
  EXPECT_EQ(*adopt_with("01hq3v8k2m5n7p9r4s6t8wserv", "Served", ""), wire::Bytes{0});
  EXPECT_FALSE(fs::exists(drives() + "/6t8wserv"));
}

// A drive renamed for everyone is handed again under its new name: the served drive's label
// follows it, and a name this Mac cannot use leaves the label as it was.
TEST_F(AdoptTest, AServedDriveHandedAgainTakesItsNewUsableNameAndNothingElseIsWritten) {
  testing::StderrCapture err;
  const std::string served = "01hq3v8k2m5n7p9r4s6t8wserv";
  // The capture spans the whole loop, so lines accumulate: the repeat of Plans adds none, the
  // three unusable names add none and keep Plans, and Studio brings the total to 2.
  struct Case {
    std::string handed, label;
    size_t lines;  // "is called" lines so far
  } cases[] = {{"Served", "Served", 0}, {"Plans", "Plans", 1}, {"Plans", "Plans", 1}, {"a/b", "Plans", 1},
               {"", "Plans", 1},        {".hidden", "Plans", 1}, {"Studio", "Studio", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handed);
    wire::OpResult r = adopt_with(served, c.handed, "");
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(*r, wire::Bytes{0});
    EXPECT_EQ(platform::read_file(dir.join("served/label")).value(), c.label);
    EXPECT_EQ(err.count("pelkos-daemon: drive " + served + " is called \"" + c.label + "\" now"),
              c.label == "Served" ? 0u : 1u);
    EXPECT_EQ(err.count(" is called \""), c.lines);
  }
  EXPECT_FALSE(fs::exists(dir.join("served/label.tmp")));
  EXPECT_FALSE(fs::exists(drives()));
}

TEST_F(AdoptTest, AReceivedDriveKeepsItsOneStanzaAndAnUnusableLabelIsLeftOut) {
  testing::StderrCapture err;
  std::string stanza = stanza_text(kDriveId, "mac-a");
  // The blank lines after the stanza are dropped: the stored envelope is exactly the header and
  // the stanza.
  wire::OpResult r = adopt_with(kDriveId, "a/b", stanza + "\n  \n");
  ASSERT_TRUE(r.ok()) << error_text(r);
  EXPECT_EQ(*r, wire::Bytes{1});
  const std::string folder = drives() + "/" + kDriveId.substr(14);
  EXPECT_EQ(platform::read_file(folder + "/key.envelope").value(), "pelk-envelope-v1 " + kDriveId + "\n" + stanza);
  // With no label file the drive goes by its folder's name, 9r4s6t8w0xyz.
  EXPECT_FALSE(fs::exists(folder + "/label"));
  EXPECT_EQ(err.count("pelkos-daemon: drive " + kDriveId + ": \"a/b\" is not a usable drive name here, so it is called " +
                      kDriveId.substr(14) + " until renamed"),
            1u);
  EXPECT_EQ(err.count(": received drive " + kDriveId), 1u);
}

TEST_F(AdoptTest, RefusedAdoptionsWriteNothing) {
  const std::string one = stanza_text(kDriveId, "mac-a");
  const std::string other_id = "01hq3v8k2m5n7p9r4s6t8w0abc";
  // The ids fail on upper-case letters and on a length of 25. The stanzas fail because there are
  // two, or because the single one is of the secret kind and not x25519.
  struct Case {
    std::string id;
    std::string stanza;
    std::string error;
  } cases[] = {
      {"01HQ3V8K2M5N7P9R4S6T8W0XYZ", "", "\"01HQ3V8K2M5N7P9R4S6T8W0XYZ\" is not a 26-character Crockford drive id"},
      {"01hq3v8k2m5n7p9r4s6t8w0xy", "", "\"01hq3v8k2m5n7p9r4s6t8w0xy\" is not a 26-character Crockford drive id"},
      {kDriveId, one + stanza_text(kDriveId, "mac-b"),
       "a received drive must carry exactly one x25519 stanza, the copy sealed to this Mac"},
      {kDriveId, "-> secret device-local\n" + envelope::hex(std::vector<uint8_t>(60, 1)) + "\n",
       "a received drive must carry exactly one x25519 stanza, the copy sealed to this Mac"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(adopt_with(c.id, "Studio", c.stanza)), c.error) << c.id;
  // Even the drives folder itself must not appear for a refused request.
  EXPECT_FALSE(fs::exists(drives()));

  // A folder is named by the last 12 characters of an id, so two ids can meet in one. Here
  // 9r4s6t8w0abc is taken by a folder whose id file names another drive, and adoption must refuse
  // to write into it.
  dir.write("drives/" + other_id.substr(14) + "/id", "01hq3v8k2m5n7p9r4s6t8wzzzz\n");
  EXPECT_EQ(error_text(adopt_with(other_id, "Studio", "")),
            drives() + "/" + other_id.substr(14) + " already exists and is not drive " + other_id + "; nothing was written");
  EXPECT_EQ(error_text(adopt(fleet, request(BodyOf{}.text(kDriveId).text("S").text("").bytes), std::nullopt)),
            "this Mac has no drives folder (PELKOS_DRIVES_DIR is unset), so a drive cannot be added to it");
  EXPECT_EQ(fs::directory_iterator(drives()) == fs::directory_iterator(), false);
  EXPECT_FALSE(fs::exists(drives() + "/" + kDriveId.substr(14)));
}

}  // namespace
}  // namespace pelk::service::handover
