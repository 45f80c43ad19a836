// Small helpers the integration suites share: whole files, SHA-256 digests,
// waiting for a condition, a port held as another program would hold it, and
// one aircraft's strip in a State.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/wait.h"

std::string readBytes(const std::filesystem::path& p);

// Lower-case hex, as a release's .sha256 file writes it.
std::string sha256Hex(const std::string& bytes);

// A TCP port on 127.0.0.1 bound and listened on, the way another program would.
struct PortHolder {
    explicit PortHolder(int port);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    int fd = -1;
    bool ok = false;
};

// The strip of callsign cs in a State, or null.
const nlohmann::ordered_json* stripOf(const nlohmann::ordered_json& state, const std::string& cs);
