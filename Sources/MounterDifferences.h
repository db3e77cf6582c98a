// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace quorrel {

/// How a server's URL is written.
enum class UrlForm {
    Plain, ///< scheme://host/share, which ends in its slash where the share has no name
    Login, ///< scheme://user:password@host/share
    AppleGuest, ///< the login that AFP has for guests, in front of the host
};

/// What a share point's guest login comes to.
enum class Guest {
    Ignored, ///< the user name and password of the share point are used all the same
    Renamed, ///< the share point's user becomes "Guest", and stays so
    Anonymous, ///< the login that FTP servers know, in place of the share point's own
};

/// Whether user and password go to the volume service beside the URL. What stands in the URL is not told twice.
enum class Beside { Nothing, Login };

struct StrategyDifferences final {
    UrlForm url;
    UrlForm guestUrl;
    Guest guest;
    Beside beside;
    std::string_view onlyType = {}; ///< the one service that is tried so; empty: every one
};

/// Where one protocol's mounts differ from another's.
struct MounterDifferences final {
    std::array<std::string_view, 2> guestTypes; ///< the services that have guests; none named: every one
    StrategyDifferences byName;
    StrategyDifferences byNameInUrl;
    StrategyDifferences byAddress;
    StrategyDifferences byAddressInUrl;
};

inline constexpr std::string_view afpType = "Apple Filing Protocol (afp)";
inline constexpr std::string_view smbType = "Server Message Block (smb)";
inline constexpr std::string_view cifsType = "Common Internet File System (cifs)";
inline constexpr std::string_view ftpType = "File Transfer Protocol (ftp)";

// clang-format off
inline constexpr MounterDifferences afpDifferences {
    .guestTypes     = { afpType },
    //                  URL               a guest's URL         a guest is        beside the URL
    .byName         = { UrlForm::Plain,   UrlForm::AppleGuest,  Guest::Renamed,   Beside::Login },
    .byNameInUrl    = { UrlForm::Login,   UrlForm::AppleGuest,  Guest::Renamed,   Beside::Nothing },
    .byAddress      = { UrlForm::Plain,   UrlForm::AppleGuest,  Guest::Renamed,   Beside::Login },
    .byAddressInUrl = { UrlForm::Login,   UrlForm::AppleGuest,  Guest::Renamed,   Beside::Nothing },
};

inline constexpr MounterDifferences smbDifferences {
    .guestTypes     = { smbType, cifsType },
    .byName         = { UrlForm::Plain,   UrlForm::Plain,       Guest::Renamed,   Beside::Login },
    .byNameInUrl    = { UrlForm::Login,   UrlForm::Plain,       Guest::Renamed,   Beside::Nothing },
    .byAddress      = { UrlForm::Plain,   UrlForm::Plain,       Guest::Renamed,   Beside::Login },
    .byAddressInUrl = { UrlForm::Login,   UrlForm::Plain,       Guest::Renamed,   Beside::Nothing },
};

inline constexpr MounterDifferences webDavDifferences {
    .guestTypes     = {},
    .byName         = { UrlForm::Plain,   UrlForm::Plain,       Guest::Ignored,   Beside::Login },
    .byNameInUrl    = { UrlForm::Login,   UrlForm::Login,       Guest::Ignored,   Beside::Nothing },
    .byAddress      = { UrlForm::Plain,   UrlForm::Plain,       Guest::Ignored,   Beside::Login },
    .byAddressInUrl = { UrlForm::Login,   UrlForm::Login,       Guest::Ignored,   Beside::Nothing },
};

inline constexpr MounterDifferences ftpDifferences {
    .guestTypes     = {},
    .byName         = { UrlForm::Plain,   UrlForm::Plain,       Guest::Anonymous, Beside::Login },
    .byNameInUrl    = { UrlForm::Login,   UrlForm::Login,       Guest::Anonymous, Beside::Nothing, ftpType },
    .byAddress      = { UrlForm::Login,   UrlForm::Login,       Guest::Ignored,   Beside::Nothing, ftpType },
    .byAddressInUrl = { UrlForm::Login,   UrlForm::Login,       Guest::Ignored,   Beside::Nothing, ftpType },
};
// clang-format on

} // namespace quorrel
