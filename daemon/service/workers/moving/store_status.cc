/*
 * Answers for one drive's storage by joining two blocks built elsewhere, the disk's and the
 * move's; if either fails, the whole reply is an error.
 */
#include "daemon/service/workers/moving/store_status.h"

#include "daemon/service/workers/away/status.h"
#include "daemon/service/workers/moving/move_block.h"
#include "daemon/service/read/room/serving.h"
#include "daemon/service/read/tree/replies.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::service::moving {

wire::OpResult store_status(Fleet& fleet, const wire::Request& request) {
  wire::Body in(request.body);
  auto id = in.str();
  if (!id.ok()) return tree::failed(id.error());
  std::shared_ptr<Daemon> drive = room::serving_drive(fleet, *id);
  if (!drive) return tree::failed("no drive open on this Mac has that id, so its storage cannot be asked about");
  auto away_part = away::status(*drive, "");
  if (!away_part.ok()) return tree::failed(away_part.error());
  auto move_part = move_block(*drive);
  if (!move_part.ok()) return tree::failed(move_part.error());
  // Nothing separates the two blocks, so a reader reaches the second only by decoding the first to
  // its end, and their order must stay.
  wire::Bytes out = std::move(*away_part);
  out.insert(out.end(), move_part->begin(), move_part->end());
  return out;
}

}  // namespace pelk::service::moving
