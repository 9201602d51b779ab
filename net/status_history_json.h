// /history.json: the history ring as columns of numbers, made once per
// published copy however many viewers ask.
#pragma once
#include <memory>
#include <string>

namespace vdoc {

std::shared_ptr<const std::string> history_json_text();

}  // namespace vdoc
