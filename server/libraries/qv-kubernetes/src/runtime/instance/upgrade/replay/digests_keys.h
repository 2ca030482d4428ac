#pragma once

#include <string>

#include "qv_yaml/value.h"
#include "result.h"

namespace runtime::instance::upgrade::replay {

// The first key of a digests document (read with repeated keys kept) that
// repeats an earlier key of its mapping, in the order in which a parse that
// refuses repeated keys would meet it, with that parse's message. Versions
// and the providers under them are read as texts: two of them repeat when
// they are the same text read as the same kind of value (1.1 and 1.1, "1.0"
// and '1.0'), so 1.1 and 1.10, one number to YAML, are two versions; the
// same text read as two kinds (1.0 and '1.0') is left to the reading of the
// texts. The keys of every other mapping repeat when they are equal values.
qv_common::Result<void, std::string> check_repeated_keys(const qv_yaml::Value& document);

}  // namespace runtime::instance::upgrade::replay
