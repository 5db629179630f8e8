#pragma once
// Server JSON keeps its key order and tells 500 from 500.0; headers only see the forward
// declaration.
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
