// Probe commands of the file, directory and information messages. The parse-* commands answer
// the fields under the names impacket's structures give them, so the peer check compares them
// one for one; write-* commands take the values a handler would choose.
#include "smb/protocol/messages/close.h"
#include "smb/protocol/messages/create.h"
#include "smb/protocol/messages/info.h"
#include "smb/protocol/messages/ioctl.h"
#include "smb/protocol/messages/read_write.h"
#include "smb/protocol/messages/small_bodies.h"
#include "smb/protocol/testing/codec_probe.h"
#include "smb/protocol/writer.h"

namespace pelk::smb::probe {
namespace {

Bytes body_of(const std::vector<std::string>& words) { return unhex(words.empty() ? "" : words[0]); }

Bytes file_id_bytes(const FileId& id) {
  Bytes b;
  Writer w(b);
  id.write(w);
  return b;
}

FileId file_id_of(const Fields& f) {
  const Bytes b = f.bytes("FileID");
  Reader r(b, "probe");
  return FileId::read(r, "FileID").value_or(FileId{});
}

template <class Request, class Fill>
ProbeCommand parser(Fill fill) {
  return [fill](const std::vector<std::string>& words) -> std::string {
    const Bytes body = body_of(words);
    auto q = Request::parse(body);
    if (!q.ok()) return "error: " + q.error().display();
    Answer a;
    fill(*q, a);
    return a.line();
  };
}

std::string written(const ProtoResult<void>& r, const Bytes& out) {
  return r.ok() ? hex(out) : "error: " + r.error().display();
}

const Registration kCreate("parse-create", parser<CreateRequest>([](const CreateRequest& q, Answer& a) {
  a.number("SecurityFlags", q.security_flags)
      .number("RequestedOplockLevel", q.requested_oplock_level)
      .number("ImpersonationLevel", q.impersonation_level)
      .number("SmbCreateFlags", q.smb_create_flags)
      .number("DesiredAccess", q.desired_access)
      .number("FileAttributes", q.file_attributes)
      .number("ShareAccess", q.share_access)
      .number("CreateDisposition", q.create_disposition)
      .number("CreateOptions", q.create_options)
      .number("NameOffset", q.name_offset)
      .number("NameLength", q.name_length)
      .number("CreateContextsOffset", q.create_contexts_offset)
      .number("CreateContextsLength", q.create_contexts_length)
      .bytes("name", q.name);
  auto chain = CreateContext::parse_chain(q.create_contexts);
  std::string names = "-";
  if (chain.ok()) {
    names.clear();
    for (const CreateContext& c : *chain) names += (names.empty() ? "" : ",") + hex(c.name) + ":" + hex(c.data);
  }
  a.word("contexts", names.empty() ? "-" : names);
}));

const Registration kRead("parse-read", parser<ReadRequest>([](const ReadRequest& q, Answer& a) {
  a.number("Padding", q.padding)
      .number("Length", q.length)
      .number("Offset", q.offset)
      .bytes("FileID", file_id_bytes(q.file_id))
      .number("MinimumCount", q.minimum_count)
      .number("Channel", q.channel)
      .number("RemainingBytes", q.remaining_bytes)
      .number("ReadChannelInfoOffset", q.read_channel_info_offset)
      .number("ReadChannelInfoLength", q.read_channel_info_length);
}));

const Registration kWrite("parse-write", parser<WriteRequest>([](const WriteRequest& q, Answer& a) {
  a.number("DataOffset", q.data_offset)
      .number("Length", q.length)
      .number("Offset", q.offset)
      .bytes("FileID", file_id_bytes(q.file_id))
      .number("Channel", q.channel)
      .number("RemainingBytes", q.remaining_bytes)
      .number("Flags", q.flags)
      .bytes("data", q.data);
}));

const Registration kIoctl("parse-ioctl", parser<IoctlRequest>([](const IoctlRequest& q, Answer& a) {
  a.number("CtlCode", q.ctl_code)
      .bytes("FileID", file_id_bytes(q.file_id))
      .number("InputOffset", q.input_offset)
      .number("InputCount", q.input_count)
      .number("MaxInputResponse", q.max_input_response)
      .number("OutputOffset", q.output_offset)
      .number("OutputCount", q.output_count)
      .number("MaxOutputResponse", q.max_output_response)
      .number("Flags", q.flags)
      .bytes("input", q.input);
}));

const Registration kQueryDirectory("parse-query-directory",
                                   parser<QueryDirectoryRequest>([](const QueryDirectoryRequest& q, Answer& a) {
  a.number("FileInformationClass", q.file_information_class)
      .number("Flags", q.flags)
      .number("FileIndex", q.file_index)
      .bytes("FileID", file_id_bytes(q.file_id))
      .number("FileNameOffset", q.file_name_offset)
      .number("FileNameLength", q.file_name_length)
      .number("OutputBufferLength", q.output_buffer_length)
      .bytes("name", q.file_name);
}));

const Registration kChangeNotify("parse-change-notify",
                                 parser<ChangeNotifyRequest>([](const ChangeNotifyRequest& q, Answer& a) {
  a.number("Flags", q.flags)
      .number("OutputBufferLength", q.output_buffer_length)
      .bytes("FileID", file_id_bytes(q.file_id))
      .number("CompletionFilter", q.completion_filter);
}));

const Registration kQueryInfo("parse-query-info", parser<QueryInfoRequest>([](const QueryInfoRequest& q, Answer& a) {
  a.number("InfoType", q.info_type)
      .number("FileInfoClass", q.file_information_class)
      .number("OutputBufferLength", q.output_buffer_length)
      .number("InputBufferOffset", q.input_buffer_offset)
      .number("InputBufferLength", q.input_buffer_length)
      .number("AdditionalInformation", q.additional_information)
      .number("Flags", q.flags)
      .bytes("FileID", file_id_bytes(q.file_id));
}));

const Registration kSetInfo("parse-set-info", parser<SetInfoRequest>([](const SetInfoRequest& q, Answer& a) {
  a.number("InfoType", q.info_type)
      .number("FileInfoClass", q.file_information_class)
      .number("BufferLength", q.buffer_length)
      .number("BufferOffset", q.buffer_offset)
      .number("AdditionalInformation", q.additional_information)
      .bytes("FileID", file_id_bytes(q.file_id))
      .bytes("buffer", q.buffer);
}));

const Registration kWriteCreate("write-create", [](const std::vector<std::string>& words) {
  const Fields f(words);
  CreateResponse r;
  r.create_action = static_cast<uint32_t>(f.number("CreateAction"));
  r.creation_time = f.number("CreationTime");
  r.last_write_time = f.number("LastWriteTime");
  r.end_of_file = f.number("EndOfFile");
  r.allocation_size = f.number("AllocationSize");
  r.file_attributes = static_cast<uint32_t>(f.number("FileAttributes"));
  r.file_id = file_id_of(f);
  if (f.has("aapl")) {
    auto reply = CreateContext::aapl_server_query_reply(f.bytes("aapl"), kModel, true);
    if (reply) r.contexts.push_back(*reply);
  }
  Bytes out;
  return written(r.write_to(out), out);
});

const Registration kWriteRead("write-read", [](const std::vector<std::string>& words) {
  const Bytes data = Fields(words).bytes("data");
  Bytes out;
  return written(ReadResponse{data}.write_to(out), out);
});

const Registration kWriteWrite("write-write", [](const std::vector<std::string>& words) {
  Bytes out;
  return written(WriteResponse{static_cast<uint32_t>(Fields(words).number("Count"))}.write_to(out), out);
});

const Registration kWriteIoctl("write-ioctl", [](const std::vector<std::string>& words) {
  const Fields f(words);
  Bytes out;
  const IoctlResponse r{static_cast<uint32_t>(f.number("CtlCode")), file_id_of(f), f.bytes("output")};
  return written(r.write_to(out), out);
});

const Registration kWriteClose("write-close", [](const std::vector<std::string>& words) {
  const Fields f(words);
  CloseResponse r;
  r.flags = static_cast<uint16_t>(f.number("Flags"));
  r.creation_time = f.number("CreationTime");
  r.end_of_file = f.number("EndofFile");
  r.file_attributes = static_cast<uint32_t>(f.number("FileAttributes"));
  Bytes out;
  return written(r.write_to(out), out);
});

const Registration kWriteOutput("write-output-buffer", [](const std::vector<std::string>& words) {
  const Bytes buffer = Fields(words).bytes("buffer");
  Bytes out;
  return written(OutputBufferResponse{.buffer = buffer}.write_to(out), out);
});

const Registration kWriteSetInfo("write-set-info", [](const std::vector<std::string>&) {
  Bytes out;
  return written(SetInfoResponse{}.write_to(out), out);
});

}  // namespace
}  // namespace pelk::smb::probe
