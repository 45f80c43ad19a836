// launcher/staff.h: the staff lock of the launcher's demo mode. The expected
// password is whatever hashes to the staff digest setting; a correct password may
// be remembered on this PC in staff.ok (owner-only, the digest in hexadecimal).
// Neither the password nor any digest is ever logged. No lock: the file is the
// only shared thing, and a torn read just reads as "not remembered".
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr const char* staffFileName = "staff.ok";

using Digest = std::array<std::uint8_t, 32>;

// Whether staff.ok holds the staff digest (trimmed, exact lower-case hex).
bool staffSaved();
// The staff check of a demo start: an empty password passes when remembered;
// otherwise the password's digest must match, and with remember a match is
// written to staff.ok.
bool staffCheck(const std::string& password, bool remember);
// Deletes staff.ok; a missing file is no error.
void forgetStaff();

// --- pure parts ---

Digest sha256(std::string_view bytes);
// Compares all 32 bytes and tests the combined difference once, so the time
// taken does not tell where the first difference lies.
bool sameDigest(const Digest& a, const Digest& b);
// 64 hexadecimal characters, either case, to the digest; nothing otherwise.
std::optional<Digest> digestFromHex(std::string_view hex);
// staff.ok's content counts when, trimmed, it equals digestHex byte for byte.
bool savedContentMatches(std::string_view content, std::string_view digestHex);

} // namespace launcher
