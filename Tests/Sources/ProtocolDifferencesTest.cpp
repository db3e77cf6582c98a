// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sources/AFPMountOperation.h"
#include "Sources/FTPMountOperation.h"
#include "Sources/SMBMountOperation.h"
#include "Sources/WebDavMountOperation.h"
#include "Tests/Sources/MountFixture.h"

#include <array>
#include <ostream>

namespace quorrel {

namespace {

using Factory = std::unique_ptr<ProtocolMounter> (*)(std::shared_ptr<SharePointDefinition>, MountEnvironment&);

struct Sent final {
    const char* url;
    const char* user; ///< null: none
    const char* password;
};

struct Row final {
    const char* name;
    Factory factory;
    const char* displayType;
    bool guest;
    const char* userAfterwards;
    std::array<Sent, 4> sent; ///< by name, by name in the URL, by address, by address in the URL
};

void PrintTo(const Row& row, std::ostream* stream) {
    *stream << row.name;
}

constexpr auto afpGuestByName = "afp://Guest;AUTH=No%20User%20Authent:password@server.local:2000/Data";
constexpr auto afpGuestByAddress = "afp://Guest;AUTH=No%20User%20Authent:password@10.0.0.1:2000/Data";

const Row rows[] {
    { "Afp", AFPMountOperation::initWithSharePointDefinition, afp, false, "ann",
        { { { "afp://server.local:2000/Data", "ann", "p@ss" },
            { "afp://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "afp://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "afp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "AfpGuest", AFPMountOperation::initWithSharePointDefinition, afp, true, "Guest",
        { { { afpGuestByName, "Guest", "p@ss" }, { afpGuestByName, nullptr, nullptr },
            { afpGuestByAddress, "Guest", "p@ss" }, { afpGuestByAddress, nullptr, nullptr } } } },
    { "AfpGuestOfAnotherService", AFPMountOperation::initWithSharePointDefinition, smb, true, "ann",
        { { { "smb://server.local:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "smb://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "Smb", SMBMountOperation::initWithSharePointDefinition, smb, false, "ann",
        { { { "smb://server.local:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "smb://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "SmbGuest", SMBMountOperation::initWithSharePointDefinition, smb, true, "Guest",
        { { { "smb://server.local:2000/Data", "Guest", "p@ss" }, { "smb://server.local:2000/Data", nullptr, nullptr },
            { "smb://10.0.0.1:2000/Data", "Guest", "p@ss" }, { "smb://10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "Cifs", SMBMountOperation::initWithSharePointDefinition, cifs, false, "ann",
        { { { "smb://server.local:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "smb://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "smb://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "CifsGuest", SMBMountOperation::initWithSharePointDefinition, cifs, true, "Guest",
        { { { "smb://server.local:2000/Data", "Guest", "p@ss" }, { "smb://server.local:2000/Data", nullptr, nullptr },
            { "smb://10.0.0.1:2000/Data", "Guest", "p@ss" }, { "smb://10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "SmbGuestOfAnotherService", SMBMountOperation::initWithSharePointDefinition, afp, true, "ann",
        { { { "afp://server.local:2000/Data", "ann", "p@ss" },
            { "afp://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "afp://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "afp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "WebDav", WebDavMountOperation::initWithSharePointDefinition, webDav, false, "ann",
        { { { "http://server.local:2000/Data", "ann", "p@ss" },
            { "http://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "http://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "http://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "WebDavHasNoGuests", WebDavMountOperation::initWithSharePointDefinition, webDav, true, "ann",
        { { { "http://server.local:2000/Data", "ann", "p@ss" },
            { "http://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "http://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "http://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "SecureWebDav", WebDavMountOperation::initWithSharePointDefinition, secureWebDav, false, "ann",
        { { { "https://server.local:2000/Data", "ann", "p@ss" },
            { "https://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "https://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "https://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "SecureWebDavHasNoGuests", WebDavMountOperation::initWithSharePointDefinition, secureWebDav, true, "ann",
        { { { "https://server.local:2000/Data", "ann", "p@ss" },
            { "https://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "https://10.0.0.1:2000/Data", "ann", "p@ss" },
            { "https://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "Ftp", FTPMountOperation::initWithSharePointDefinition, ftp, false, "ann",
        { { { "ftp://server.local:2000/Data", "ann", "p@ss" },
            { "ftp://ann:p@ss@server.local:2000/Data", nullptr, nullptr },
            { "ftp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr },
            { "ftp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    { "FtpGuestIsAnonymousByNameAlone", FTPMountOperation::initWithSharePointDefinition, ftp, true, "ann",
        { { { "ftp://server.local:2000/Data", "anonymous", "quorrel.invalid" },
            { "ftp://anonymous:quorrel.invalid@server.local:2000/Data", nullptr, nullptr },
            { "ftp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr },
            { "ftp://ann:p@ss@10.0.0.1:2000/Data", nullptr, nullptr } } } },
    // Such services are tried by name alone.
    { "FtpOfAnotherService", FTPMountOperation::initWithSharePointDefinition, nfs, false, "ann",
        { { { "ftp://server.local:2000/Data", "ann", "p@ss" }, {}, {}, {} } } },
    { "FtpGuestOfAnotherService", FTPMountOperation::initWithSharePointDefinition, nfs, true, "ann",
        { { { "ftp://server.local:2000/Data", "anonymous", "quorrel.invalid" }, {}, {}, {} } } },
};

void run(ProtocolMounter& mounter, std::size_t strategy) {
    switch (strategy) {
    case 0:
        EXPECT_EQ(mounter.mountServer(), 0);
        break;
    case 1:
        mounter.mountServerUsingURL();
        break;
    case 2:
        EXPECT_EQ(mounter.mountServerUsingIP(), 0);
        break;
    default:
        mounter.mountServerUsingIPAndURL();
    }
}

OptionalText textFrom(const char* text) {
    return text ? OptionalText(text) : std::nullopt;
}

class ProtocolDifferencesTest : public MountFixture, public testing::WithParamInterface<Row> {
protected:
    ProtocolDifferencesTest() {
        host->hostName.set("server.local");
        host->adresses.set(std::vector<std::string> { "10.0.0.1" });
        host->serviceForDisplayType(GetParam().displayType)->port.set(2000);
    }
};

TEST_P(ProtocolDifferencesTest, EachStrategySendsWhatTheProtocolWants) {
    const Row& row = GetParam();
    for (std::size_t strategy = 0; strategy < row.sent.size(); ++strategy) {
        SCOPED_TRACE(strategy + 1);
        const auto sharePoint = share(row.displayType);
        sharePoint->guestLogin.set(row.guest);
        const auto before = volumes.requests().size();
        run(*row.factory(sharePoint, environment), strategy);
        const auto requests = volumes.requests();
        const auto& expected = row.sent.at(strategy);
        if (!expected.url) {
            EXPECT_EQ(requests.size(), before);
            EXPECT_FALSE(sharePoint->mounted.get());
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().url, expected.url);
        EXPECT_EQ(requests.back().user, textFrom(expected.user));
        EXPECT_EQ(requests.back().password, textFrom(expected.password));
        EXPECT_EQ(requests.back().volumeName, "Data");
        EXPECT_EQ(sharePoint->userName.get(), row.userAfterwards);
        EXPECT_TRUE(sharePoint->mounted.get());
    }
}

TEST_P(ProtocolDifferencesTest, NoPasswordReachesTheLog) {
    const Row& row = GetParam();
    for (const auto status : { 0, -5023 })
        for (std::size_t strategy = 0; strategy < row.sent.size(); ++strategy) {
            const auto sharePoint = share(row.displayType);
            sharePoint->guestLogin.set(row.guest);
            sharePoint->password.set("hush%me");
            if (status != 0) {
                replyWith({ status });
                // The fall-back of the first two, too.
                if (strategy < 2)
                    replyWith({ status });
            }
            const auto mounter = row.factory(sharePoint, environment);
            switch (strategy) {
            case 0:
                EXPECT_EQ(mounter->mountServer(), status);
                break;
            case 1:
                mounter->mountServerUsingURL();
                break;
            case 2:
                mounter->mountServerUsingIP();
                break;
            default:
                mounter->mountServerUsingIPAndURL();
            }
        }
    EXPECT_FALSE(sink.contains("hush"));
    EXPECT_FALSE(sink.contains("me@"));
    EXPECT_TRUE(sink.contains("Mounted server"));
    EXPECT_TRUE(sink.contains("FAILED"));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ProtocolDifferencesTest, testing::ValuesIn(rows),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace

} // namespace quorrel
