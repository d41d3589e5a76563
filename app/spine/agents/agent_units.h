// The program an agent's unit runs, and the units a copy writes for itself: its own unit files
// with ExecStart naming the programs beside the running copy, so the agents run the copy that
// registered them wherever it has been moved to.
// Thread-safety: pure functions, and the file reads and writes of the calls below; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/spine/agents/agent_control.h"
#include "platform/result.h"

namespace pelk::spine {

// The program of the unit's ExecStart line (the first word, without systemd's "-@:+!" marks);
// none when the unit has no such line.
std::optional<std::string> unitProgram(std::string_view unit_text);
// The unit with its ExecStart program replaced by `programs` + "/" + that program's own name;
// every other line and the arguments stay as they are. A unit without ExecStart is kept whole.
std::string unitNamingCopy(std::string_view unit_text, const std::string& programs);

// With the manager's templates set: the agent's unit written into its unit folder (made 0700)
// naming the manager's programs, replaced only when it differs; the failure's sentence
// otherwise. Without templates there is nothing to write.
Result<void, std::string> writeCopyUnit(const AgentManager& m, const std::string& label);
// The program this copy's unit for the agent runs: from the written unit's template when the
// manager writes units, else from the unit in its unit folder; none when it cannot be read.
std::optional<std::string> copyProgram(const AgentManager& m, const std::string& label);
// The program of the unit the manager has enabled for the agent: none when it is not enabled, ""
// when the enabled unit's file is gone or names no program (a copy that moved or went).
std::optional<std::string> registeredProgram(const AgentManager& m, const std::string& label);

}  // namespace pelk::spine
