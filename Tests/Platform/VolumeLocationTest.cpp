// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Linux/FoundVolume.h"
#include "Platform/Linux/GvfsLocation.h"
#include "Platform/Linux/GvfsMount.h"
#include "Platform/Linux/MountFailure.h"
#include "Platform/Linux/ServerURL.h"
#include "Tests/Fakes/HostileNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorrel {

namespace {

GvfsLocation locationOf(const std::string& url, std::optional<std::string> user = std::nullopt,
    std::optional<std::string> password = std::nullopt) {
    return GvfsLocation::fromRequest({ url, std::move(user), std::move(password), "name" })
        .location.value_or(GvfsLocation {});
}

MountFailure failure(GQuark domain, int code, const std::string& message) {
    MountFailure result;
    result.domain = domain;
    result.code = code;
    result.message = message;
    return result;
}

} // namespace

TEST(ServerURLTest, ReadsEveryPart) {
    const auto url = ServerURL::parse("SMB://us%65r:pa%40ss@Files:4450/Share/a%20b").value();
    EXPECT_EQ(url.scheme, "smb");
    EXPECT_EQ(url.user, "user");
    EXPECT_EQ(url.password, "pa@ss");
    EXPECT_EQ(url.host, "Files");
    EXPECT_EQ(url.port, 4450);
    EXPECT_EQ(url.path, "Share/a b");
}

TEST(ServerURLTest, PathMayHoldAnyDelimiter) {
    EXPECT_EQ(ServerURL::parse("smb://h/a?b#c@d:e")->path, "a?b#c@d:e");
    EXPECT_EQ(ServerURL::parse("smb://h/a?b#c@d:e")->host, "h");
}

TEST(ServerURLTest, PasswordMayHoldTheSignThatEndsIt) {
    const auto url = ServerURL::parse("ftp://user:p@ss:word@h/x").value();
    EXPECT_EQ(url.password, "p@ss:word");
    EXPECT_EQ(url.host, "h");
}

TEST(ServerURLTest, GuestFormOfAFPIsUnderstood) {
    const auto url = ServerURL::parse("afp://Guest;AUTH=No%20User%20Authent:password@mac.local:548/Public").value();
    EXPECT_TRUE(url.asksForGuest);
    EXPECT_EQ(url.user, "Guest");
    EXPECT_EQ(url.password, "password");
    EXPECT_EQ(url.host, "mac.local");
    EXPECT_EQ(url.port, 548);
}

TEST(ServerURLTest, LongAddressesStandWithAndWithoutBrackets) {
    EXPECT_EQ(ServerURL::parse("smb://[fe80::1]:445/x")->host, "fe80::1");
    EXPECT_EQ(ServerURL::parse("smb://[fe80::1]:445/x")->port, 445);
    EXPECT_EQ(ServerURL::parse("smb://fe80::1/x")->host, "fe80::1");
}

TEST(ServerURLTest, WhatIsNoServerURLIsRefused) {
    for (const char* text : { "", "smb", "smb://", "://h/x", "smb:///x", "smb://h:port/x", "smb://h:0/x",
             "smb://h:65536/x", "smb://u:p@/x", "smb://[::1/x", "smb://[::1]x/y" })
        EXPECT_FALSE(ServerURL::parse(text)) << text;
}

TEST(ServerURLTest, PrintedFormHidesLoginsWhereverTheyEnd) {
    EXPECT_EQ(ServerURL::parse("ftp://user:secret@h:21/x")->printable(), "ftp://h:21/x");
    const auto torn = ServerURL::parse("ftp://user:1/secret@h/x")->printable();
    EXPECT_EQ(torn.find("secret"), std::string::npos);
}

TEST(ServerURLTest, EscapesAllButWhatIsToBeKept) {
    EXPECT_EQ(percentEncoded("Über uns/a", "/"), "%C3%9Cber%20uns/a");
}

TEST(GvfsLocationTest, WebSchemesAreMappedAndTheUserStandsInTheURI) {
    EXPECT_EQ(locationOf("http://h:8080/a%20b", "me", "secret").uri, "dav://me@h:8080/a%20b");
    EXPECT_EQ(locationOf("https://h/", "me@home", "secret").uri, "davs://me%40home@h/");
    EXPECT_EQ(locationOf("http://h/a?b#c").uri, "dav://h/a%3Fb%23c");
    EXPECT_EQ(locationOf("ftp://u:secret@h/x").uri, "ftp://u@h/x");
    EXPECT_EQ(locationOf("ftp://u:secret@h/x").password, "secret");
}

TEST(GvfsLocationTest, GuestsHaveTheFormThatEachProtocolWants) {
    EXPECT_EQ(locationOf("smb://h/s", "Guest").uri, "smb://h/s");
    EXPECT_TRUE(locationOf("smb://h/s", "Guest", "").isGuest);
    EXPECT_FALSE(locationOf("smb://h/s", "Guest", "x").isGuest);
    EXPECT_TRUE(locationOf("smb://h/s").isGuest);
    EXPECT_EQ(locationOf("afp://Guest;AUTH=No%20User%20Authent:password@h/s", "Guest").uri, "afp://anonymous@h/s");
    EXPECT_EQ(locationOf("ftp://h/", "anonymous", "x").uri, "ftp://anonymous@h/");
    EXPECT_TRUE(locationOf("ftp://h/", "anonymous", "x").password.empty());
    EXPECT_FALSE(locationOf("http://h/").isGuest);
}

TEST(GvfsLocationTest, WindowsDomainsAreTakenOutOfTheUserName) {
    const auto location = locationOf("smb://h/s", "OFFICE\\me", "x");
    EXPECT_EQ(location.domain, "OFFICE");
    EXPECT_EQ(location.user, "me");
    EXPECT_EQ(location.uri, "smb://OFFICE;me@h/s");
}

TEST(GvfsLocationTest, OwnPortsOfTheSchemesAreLeftOut) {
    EXPECT_EQ(locationOf("afp://h:548/s", "u", "x").uri, "afp://u@h/s");
    EXPECT_EQ(locationOf("smb://h/s").ports(), (std::vector<std::uint16_t> { 445, 139 }));
    EXPECT_EQ(locationOf("smb://h:4450/s").ports(), (std::vector<std::uint16_t> { 4450 }));
    EXPECT_EQ(locationOf("https://h/").ports(), (std::vector<std::uint16_t> { 443 }));
}

TEST(GvfsLocationTest, NoControlCharacterGetsIntoAURI) {
    EXPECT_EQ(locationOf("smb://fe80::1%25eth0/x").uri, "smb://[fe80::1%eth0]/x");
    EXPECT_EQ(locationOf("smb://a:b:%0A%00c%20/x").uri, "smb://[a:b:%0A%00c%20]/x");
    EXPECT_EQ(locationOf("smb://a%0Ab/x%0A").uri, "smb://a%0Ab/x%0A");
}

TEST(GvfsLocationTest, ANameStaysInItsPartOfTheURI) {
    for (const auto& [evil, name] : hostileNames(longestCostlyName())) {
        const auto escaped = percentEncoded(name);
        for (const auto& url : { "smb://nas/" + escaped, "ftp://nas/" + escaped, "http://" + escaped + "@nas/x" }) {
            const auto result = GvfsLocation::fromRequest({ url, {}, {}, "n" });
            const auto& shown = result.location ? result.location->printable : result.reason;
            EXPECT_TRUE(!url.starts_with("http") || shown.find("secret") == std::string::npos) << evil;
            if (!result.location)
                continue;
            const auto& uri = result.location->uri;
            EXPECT_EQ(result.location->host, "nas") << evil;
            EXPECT_TRUE(std::all_of(uri.begin(), uri.end(), [](char letter) {
                return letter > ' ' && letter < '\x7f';
            })) << evil;
            const auto slashes = std::count(uri.begin(), uri.end(), '/');
            const auto wanted = url.starts_with("http") ? 3 : 3 + std::count(name.begin(), name.end(), '/');
            EXPECT_LE(slashes, wanted) << evil;
            for (const auto& part : result.location->path)
                EXPECT_TRUE(part != "." && part != "..") << evil;
        }
    }
}

TEST(GvfsLocationTest, WhatCannotBeMountedSaysWhy) {
    const auto status = [](const std::string& url) { return GvfsLocation::fromRequest({ url, {}, {}, "n" }).status; };
    EXPECT_EQ(status("nfs://h/s"), VolumeStatus::cannotBeMounted);
    EXPECT_EQ(status("afp://h:5480/s"), VolumeStatus::cannotBeMounted);
    EXPECT_EQ(status("smb://h/"), VolumeStatus::notFound);
    EXPECT_EQ(status("smb://h/s/%2e%2e/t"), VolumeStatus::notFound);
    EXPECT_FALSE(
        GvfsLocation::fromRequest({ "nfs://u:secret@h/s", {}, {}, "n" }).reason.find("secret") != std::string::npos);
}

TEST(GvfsMountTest, LocationsAreFoundInTheirMount) {
    GvfsMount mount;
    mount.type = "smb-share";
    mount.host = "files";
    mount.share = "mixed case";
    mount.fusePath = "/run/gvfs/smb";
    EXPECT_EQ(mount.pathWithin(locationOf("smb://FILES/Mixed%20Case/a")), "a");
    EXPECT_FALSE(mount.pathWithin(locationOf("smb://files/Mixed%20Case", "me", "x")));
    EXPECT_FALSE(mount.pathWithin(locationOf("smb://files:4450/Mixed%20Case")));
    mount.share = "κοινόσ"; // as gvfs folds it
    EXPECT_EQ(mount.pathWithin(locationOf("smb://files/%CE%9A%CE%BF%CE%B9%CE%BD%CF%8C%CF%82")), "");
    EXPECT_TRUE(mount.covers("/run/gvfs/smb/a"));
    EXPECT_FALSE(mount.covers("/run/gvfs/smb-other"));
    mount.type = "dav";
    mount.prefix = "share";
    EXPECT_EQ(mount.pathWithin(locationOf("http://files/share/x/y")), "x/y");
    EXPECT_FALSE(mount.pathWithin(locationOf("http://files/shares")));
    EXPECT_FALSE(mount.pathWithin(locationOf("https://files/share")));
    EXPECT_EQ(mount.readablePath("x"), "/run/gvfs/smb/x");
}

TEST(FoundVolumeTest, LinkTellsTheSpellingAndItsNumberIsNotPartOfIt) {
    GvfsMount mount;
    mount.type = "smb-share";
    mount.host = "files";
    mount.share = "data-1";
    mount.fusePath = "/run/gvfs/smb";
    EXPECT_EQ(FoundVolume::describe(mount, "/run/gvfs/smb", "Data-1").volumeName, "Data-1");
    EXPECT_EQ(FoundVolume::describe(mount, "/run/gvfs/smb", "Data-1-2").volumeName, "Data-1");
    EXPECT_EQ(FoundVolume::describe(mount, "/run/gvfs/smb", "Data-1-2").path, "Data-1");
    mount.type = "ftp";
    mount.share.clear();
    EXPECT_EQ(FoundVolume::describe(mount, "/run/gvfs/smb", "files-3").volumeName, "files");
    EXPECT_EQ(FoundVolume::describe(mount, "/run/gvfs/smb/a/b", "b").path, "a/b");
}

TEST(MountFailureTest, CausesHaveTheirStatuses) {
    EXPECT_EQ(failure(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "x").status(), VolumeStatus::notFound);
    EXPECT_EQ(failure(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "x").status(), VolumeStatus::notResponding);
    EXPECT_EQ(
        failure(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "HTTP Error: Unauthorized").status(), VolumeStatus::badLogin);
    EXPECT_EQ(failure(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "HTTP Error: Forbidden").status(),
        VolumeStatus::permissionDenied);
    EXPECT_EQ(failure(G_IO_ERROR, G_IO_ERROR_NOT_MOUNTED, "Location is not mountable").status(),
        VolumeStatus::cannotBeMounted);
    EXPECT_EQ(failure(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "x").status(), VolumeStatus::ioError);
    EXPECT_EQ(failure(G_RESOLVER_ERROR, 0, "x").status(), VolumeStatus::notResponding);
    EXPECT_EQ(
        failure(G_IO_ERROR, G_IO_ERROR_FAILED, "Failed: No such file or directory").status(), VolumeStatus::notFound);
    EXPECT_EQ(
        failure(G_IO_ERROR, G_IO_ERROR_FAILED, "Failed: Connection timed out").status(), VolumeStatus::notResponding);
    EXPECT_LT(failure(G_IO_ERROR, G_IO_ERROR_FAILED, "whatever").status(), -10000);
}

TEST(MountFailureTest, ServerThatHangsUpIsShuttingDown) {
    EXPECT_EQ(failure(G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "x").status(), VolumeStatus::shuttingDown);
    for (const std::string message : { "Failed to mount Windows share: Connection reset by peer",
             "Failed to mount Windows share: Network dropped connection on reset",
             "Failed to mount Windows share: Software caused connection abort", "Got unexpected end of stream",
             "Connection unexpectedly went down" }) {
        auto reset = failure(G_IO_ERROR, G_IO_ERROR_FAILED, message);
        EXPECT_EQ(reset.status(), VolumeStatus::shuttingDown) << message;
        reset.verdict = PortProbe::Verdict::NotResponding;
        EXPECT_EQ(reset.status(), VolumeStatus::notResponding) << message;
    }
}

TEST(MountFailureTest, ProbeExplainsAnErrorThatSaysNothing) {
    auto silent = failure(G_IO_ERROR, G_IO_ERROR_FAILED, "Failed: Invalid argument");
    EXPECT_TRUE(silent.wantsProbe());
    silent.verdict = PortProbe::Verdict::Unresolvable;
    EXPECT_EQ(silent.status(), VolumeStatus::notResponding);
    silent.verdict = PortProbe::Verdict::Reachable;
    EXPECT_LT(silent.status(), -10000);
    silent.loginRefused = true;
    EXPECT_EQ(silent.status(), VolumeStatus::badLogin);
    silent.certificateRefused = true;
    EXPECT_LT(silent.status(), -10000);
}

TEST(MountFailureTest, AFolderWhoseNameTheServerDoesNotTakeIsNotFound) {
    for (const std::string reason : { "Invalid argument", "File name too long" }) {
        auto refused = failure(G_IO_ERROR, G_IO_ERROR_FAILED, "Failed to mount Windows share: " + reason);
        refused.isOfFolder = true;
        refused.verdict = PortProbe::Verdict::Reachable;
        EXPECT_EQ(refused.status(), VolumeStatus::notFound) << reason;
        refused.verdict = PortProbe::Verdict::Unresolvable;
        EXPECT_EQ(refused.status(), VolumeStatus::notResponding) << reason;
        refused.verdict = PortProbe::Verdict::Unknown;
        EXPECT_LT(refused.status(), -10000) << reason;
    }
}

TEST(MountFailureTest, BrokenKeyExchangeIsToldFromOtherFailures) {
    const std::string message = "Got error “kFPAuthContinue” from server";
    EXPECT_TRUE(failure(G_IO_ERROR, G_IO_ERROR_FAILED, message).isBrokenKeyExchange());
    EXPECT_FALSE(failure(G_IO_ERROR, G_IO_ERROR_FAILED, "Got error “kFPMiscErr” from server").isBrokenKeyExchange());
    EXPECT_FALSE(failure(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, message).isBrokenKeyExchange());
    auto late = failure(G_IO_ERROR, G_IO_ERROR_FAILED, message);
    late.end = MountFailure::End::PastDeadline;
    EXPECT_FALSE(late.isBrokenKeyExchange());
}

} // namespace quorrel
