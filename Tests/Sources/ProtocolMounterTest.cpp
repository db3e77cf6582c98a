// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sources/AFPMountOperation.h"
#include "Sources/FTPMountOperation.h"
#include "Sources/SMBMountOperation.h"
#include "Sources/VolumeErrors.h"
#include "Sources/WebDavMountOperation.h"
#include "Tests/Sources/MountFixture.h"

namespace quorrel {

namespace {

constexpr auto badLogin = "User authentication failed (usually, password is not correct).";

class ProtocolMounterTest : public MountFixture {
protected:
    std::unique_ptr<ProtocolMounter> afpMounter(const std::shared_ptr<SharePointDefinition>& sharePoint) {
        return AFPMountOperation::initWithSharePointDefinition(sharePoint, environment);
    }
    std::unique_ptr<ProtocolMounter> smbMounter(const std::shared_ptr<SharePointDefinition>& sharePoint) {
        return SMBMountOperation::initWithSharePointDefinition(sharePoint, environment);
    }
    std::unique_ptr<ProtocolMounter> ftpMounter(const std::shared_ptr<SharePointDefinition>& sharePoint) {
        return FTPMountOperation::initWithSharePointDefinition(sharePoint, environment);
    }
    std::unique_ptr<ProtocolMounter> webDavMounter(const std::shared_ptr<SharePointDefinition>& sharePoint) {
        return WebDavMountOperation::initWithSharePointDefinition(sharePoint, environment);
    }
    void setAddresses(std::vector<std::string> addresses) { host->adresses.set(std::move(addresses)); }
};

TEST_F(ProtocolMounterTest, AnAppleGuestsBlanksAreEscapedAndTheUserBecomesGuest) {
    const auto sharePoint = share(afp);
    sharePoint->guestLogin.set(true);
    EXPECT_EQ(afpMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(
        requestedUrls(), (std::vector<std::string> { "afp://Guest;AUTH=No%20User%20Authent:password@server/Data" }));
    EXPECT_EQ(sharePoint->userName.get(), "Guest");
}

TEST_F(ProtocolMounterTest, WhatCannotStandInAUrlIsEscapedByteByByte) {
    const auto sharePoint = share(smb, "My Fotos \xC3\xA4\"#%<>[\\]^`{|}\x01\x7F");
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(requestedUrls(),
        (std::vector<std::string> { "smb://server/My%20Fotos%20%C3%A4%22%23%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%01%7F" }));
}

TEST_F(ProtocolMounterTest, TheDelimitersOfAUrlStayAsTheyAre) {
    const auto sharePoint = share(smb, "a/:@;=?&+$,!~*'()-_.z9");
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb://server/a/:@;=?&+$,!~*'()-_.z9" }));
}

TEST_F(ProtocolMounterTest, AnAtSignInAPasswordIsNotEscaped) {
    setAddresses({ "10.0.0.1" });
    const auto sharePoint = share(smb);
    smbMounter(sharePoint)->mountServerUsingURL();
    smbMounter(sharePoint)->mountServerUsingIPAndURL();
    EXPECT_EQ(
        requestedUrls(), (std::vector<std::string> { "smb://ann:p@ss@server/Data", "smb://ann:p@ss@10.0.0.1/Data" }));
}

TEST_F(ProtocolMounterTest, TheResolvedNameGoesBeforeTheDisplayName) {
    host->hostName.set("");
    EXPECT_EQ(smbMounter(share(smb))->mountServer(), 0);
    host->hostName.set("server.example");
    EXPECT_EQ(smbMounter(share(smb))->mountServer(), 0);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb://server/Data", "smb://server.example/Data" }));
}

TEST_F(ProtocolMounterTest, OnlyAPortAboveZeroStandsBehindTheHost) {
    setAddresses({ "10.0.0.1" });
    const auto service = host->serviceForDisplayType(webDav);
    for (const int port : { -1, 0, 8080 }) {
        service->port.set(port);
        EXPECT_EQ(webDavMounter(share(webDav))->mountServer(), 0);
    }
    EXPECT_EQ(webDavMounter(share(webDav))->mountServerUsingIP(), 0);
    EXPECT_EQ(requestedUrls(),
        (std::vector<std::string> {
            "http://server/Data", "http://server/Data", "http://server:8080/Data", "http://10.0.0.1:8080/Data" }));
}

TEST_F(ProtocolMounterTest, AnAnonymousMountOfTheWholeServerEndsInASlash) {
    const auto sharePoint = share(ftp, "");
    sharePoint->guestLogin.set(true);
    EXPECT_EQ(ftpMounter(sharePoint)->mountServer(), 0);
    ftpMounter(sharePoint)->mountServerUsingURL();
    EXPECT_EQ(
        requestedUrls(), (std::vector<std::string> { "ftp://server/", "ftp://anonymous:quorrel.invalid@server/" }));
    EXPECT_EQ(volumes.requests().front().user, "anonymous");
    EXPECT_EQ(sharePoint->userName.get(), "ann");
}

TEST_F(ProtocolMounterTest, AShareWithoutNameIsAVolumeOfTheHostsName) {
    EXPECT_EQ(ftpMounter(share(ftp, ""))->mountServer(), 0);
    EXPECT_EQ(webDavMounter(share(webDav, "/"))->mountServer(), 0);
    EXPECT_EQ(webDavMounter(share(webDav, "deep/Folder/"))->mountServer(), 0);
    std::vector<std::string> names;
    for (const auto& request : volumes.requests())
        names.push_back(request.volumeName);
    EXPECT_EQ(names, (std::vector<std::string> { "server", "server", "Folder" }));
}

TEST_F(ProtocolMounterTest, ASuccessIsLoggedAndRecorded) {
    const auto sharePoint = share(smb, "My Data");
    FakeVolumeService::Reply reply;
    reply.volumeReference = -7;
    volumes.enqueueMountReply(reply);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_TRUE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->referenceNumber.get(), -7);
    EXPECT_EQ(sharePoint->status.get(), "Online");
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> { "Mounted server smb://server/My%20Data, user == ann, refNum == -7" }));
}

TEST_F(ProtocolMounterTest, ThePathIsThereBeforeTheReferenceIs) {
    const auto sharePoint = share(smb);
    OptionalText pathWithReference;
    const auto subscription = sharePoint->observe("referenceNumber", [&](std::string_view, Change) {
        if (sharePoint->referenceNumber.get())
            pathWithReference = sharePoint->volumePath.get();
    });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(pathWithReference, "/home/test/Volumes/Data");
}

TEST_F(ProtocolMounterTest, AFailureLeavesNoPath) {
    const auto sharePoint = share(smb);
    sharePoint->setVolume(7, "/home/test/Volumes/Data");
    replyWith({ VolumeStatus::badLogin });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), VolumeStatus::badLogin);
    EXPECT_EQ(sharePoint->referenceNumber.get(), 0);
    EXPECT_EQ(sharePoint->volumePath.get(), std::nullopt);
}

TEST_F(ProtocolMounterTest, TheLoggedUserIsTheSharePointsWhateverLoginWasSent) {
    const auto sharePoint = share(ftp);
    sharePoint->guestLogin.set(true);
    EXPECT_EQ(ftpMounter(sharePoint)->mountServer(), 0);
    smbMounter(share(smb))->mountServerUsingURL();
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> { "Mounted server ftp://server/Data, user == ann, refNum == 1",
            "Mounted server smb://ann:***@server/Data, user == ann, refNum == 2" }));
}

TEST_F(ProtocolMounterTest, AnAlreadyMountedShareIsMountedAgain) {
    const auto sharePoint = share(smb);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(volumes.requests().size(), 2U);
    EXPECT_EQ(sharePoint->referenceNumber.get(), 1);
}

TEST_F(ProtocolMounterTest, EveryStatusHasItsTextAndOnlyAnUnlistedOneResetsTheStatus) {
    const std::vector<std::pair<std::int32_t, std::string>> texts {
        { -43, "File or directory not found; incomplete pathname." },
        { -5002, "User authentication method is unknown." },
        { -5003, "Workstation is using an AFP version that the server doesn\xE2\x80\x99t recognize." },
        { -5006, "Requested user permission not possible." },
        { -5016, "Server is not responding." },
        { -5023, badLogin },
        { -5027, "Server is shutting down." },
        { -36, "See log for error." },
        { -47, "See log for error." },
        { -50, "See log for error." },
        { 1, "See log for error." },
        { -1, "See log for error." },
    };
    for (const auto& [status, text] : texts) {
        SCOPED_TRACE(status);
        const auto sharePoint = share(smb);
        sharePoint->setMounting(true);
        replyWith({ status });
        EXPECT_EQ(smbMounter(sharePoint)->mountServer(), status);
        EXPECT_FALSE(sharePoint->mounted.get());
        EXPECT_TRUE(sharePoint->isError.get());
        EXPECT_EQ(sharePoint->lastError.get(), text);
        EXPECT_EQ(sharePoint->mounting.get(), text != "See log for error.");
        EXPECT_EQ(sharePoint->referenceNumber.get(), 0);
    }
}

TEST_F(ProtocolMounterTest, ErrorsAreShownInTheUsersLanguage) {
    const FakeStringTable german({ { badLogin, "Falsches Passwort." }, { "See log for error.", "Siehe Protokoll." } });
    MountEnvironment there { volumes, childProcess, clock, log, german };
    const auto sharePoint = share(smb);
    replyWith({ -5023, -36 });
    EXPECT_EQ(SMBMountOperation::initWithSharePointDefinition(sharePoint, there)->mountServer(), -5023);
    EXPECT_EQ(sharePoint->lastError.get(), "Falsches Passwort.");
    EXPECT_EQ(SMBMountOperation::initWithSharePointDefinition(sharePoint, there)->mountServer(), -36);
    EXPECT_EQ(sharePoint->lastError.get(), "Siehe Protokoll.");
}

TEST_F(ProtocolMounterTest, WithTheLogOffTheAddressesAreNeverTried) {
    preferences.set("logToConsole", false);
    setAddresses({ "10.0.0.1" });
    const auto sharePoint = share(smb);
    replyWith({ -5016, -5016 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), -5016);
    smbMounter(sharePoint)->mountServerUsingURL();
    EXPECT_EQ(volumes.requests().size(), 2U);
    EXPECT_EQ(sharePoint->lastError.get(), "Server is not responding.");
    EXPECT_TRUE(sink.lines().empty());
}

TEST_F(ProtocolMounterTest, AFallBackThatSucceedsLeavesTheFirstFailureInTheRecord) {
    setAddresses({ "10.0.0.1" });
    const auto sharePoint = share(smb);
    replyWith({ -5023, 0 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), -5023);
    EXPECT_FALSE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->lastError.get(), badLogin);
    EXPECT_EQ(sharePoint->referenceNumber.get(), 1);
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> { "First Method Mount FAILED for server smb://server/Data, error == -5023",
            "Mounted server smb://10.0.0.1/Data, user == ann, refNum == 1" }));
}

TEST_F(ProtocolMounterTest, TheSecondWayFallsBackToTheAddressesToo) {
    setAddresses({ "10.0.0.1" });
    const auto sharePoint = share(smb);
    replyWith({ -5023, -5016 });
    smbMounter(sharePoint)->mountServerUsingURL();
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb://ann:p@ss@server/Data", "smb://10.0.0.1/Data" }));
    EXPECT_EQ(sharePoint->lastError.get(), badLogin);
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> { "Second Method Mount FAILED for server using URL, error == -5023",
            "Alternate Mount FAILED for server smb://10.0.0.1/Data using IP, error == -5016" }));
}

TEST_F(ProtocolMounterTest, TheLastAddressDecides) {
    setAddresses({ "10.0.0.1", "10.0.0.2" });
    const auto sharePoint = share(smb);
    replyWith({ 0, -5016 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServerUsingIP(), -5016);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb://10.0.0.1/Data", "smb://10.0.0.2/Data" }));
    EXPECT_FALSE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->lastError.get(), "Server is not responding.");
    replyWith({ -5016, 0 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServerUsingIP(), 0);
    EXPECT_TRUE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->lastError.get(), "Server is not responding.");
}

TEST_F(ProtocolMounterTest, TheFourthWayTriesEveryAddressAndLogsNoUrl) {
    setAddresses({ "10.0.0.1", "10.0.0.2" });
    const auto sharePoint = share(smb);
    replyWith({ -36, -5016 });
    smbMounter(sharePoint)->mountServerUsingIPAndURL();
    EXPECT_EQ(volumes.requests().size(), 2U);
    EXPECT_EQ(sharePoint->lastError.get(), "Server is not responding.");
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> { "Fourth alternate Mount FAILED for server using URL and IP, error == -36",
            "Fourth alternate Mount FAILED for server using URL and IP, error == -5016" }));
}

TEST_F(ProtocolMounterTest, WithoutAddressesNothingIsTriedAndNothingFails) {
    const auto sharePoint = share(smb);
    EXPECT_EQ(smbMounter(sharePoint)->mountServerUsingIP(), 0);
    setAddresses({});
    EXPECT_EQ(smbMounter(sharePoint)->mountServerUsingIP(), 0);
    smbMounter(sharePoint)->mountServerUsingIPAndURL();
    EXPECT_TRUE(volumes.requests().empty());
    EXPECT_FALSE(sharePoint->mounted.get());
    EXPECT_TRUE(sink.lines().empty());
}

TEST_F(ProtocolMounterTest, WithoutASharePointNothingIsRecorded) {
    replyWith({ -5016, 0 });
    EXPECT_EQ(afpMounter(nullptr)->mountServer(), -5016);
    EXPECT_EQ(afpMounter(nullptr)->mountServer(), 0);
    EXPECT_EQ(afpMounter(nullptr)->mountServerUsingIP(), 0);
    afpMounter(nullptr)->mountServerUsingIPAndURL();
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "afp:///", "afp:///" }));
}

TEST_F(ProtocolMounterTest, APromptedShareMountsWithTheHostsPassword) {
    host->password.set("asked");
    const auto sharePoint = share(smb);
    sharePoint->passwordPrompt.set(true);
    for (const OptionalText& none : { OptionalText(), OptionalText("") }) {
        sharePoint->password.set(none);
        EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
        EXPECT_EQ(volumes.requests().back().password, "asked");
    }
    smbMounter(sharePoint)->mountServerUsingURL();
    EXPECT_EQ(volumes.requests().back().url, "smb://ann:asked@server/Data");
    EXPECT_NE(sharePoint->password.get(), "asked");
}

TEST_F(ProtocolMounterTest, APasswordOfTheSharesOwnGoesBeforeTheHosts) {
    host->password.set("asked");
    const auto sharePoint = share(smb);
    sharePoint->passwordPrompt.set(true);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(volumes.requests().back().password, "p@ss");
}

TEST_F(ProtocolMounterTest, TheHostsPasswordIsForPromptedSharesAndNotForGuests) {
    host->password.set("asked");
    const auto sharePoint = share(smb);
    sharePoint->password.set(std::nullopt);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(volumes.requests().back().password, std::nullopt);
    sharePoint->passwordPrompt.set(true);
    sharePoint->guestLogin.set(true);
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), 0);
    EXPECT_EQ(volumes.requests().back().user, "Guest");
    EXPECT_EQ(volumes.requests().back().password, std::nullopt);
}

TEST_F(ProtocolMounterTest, AHostThatIsGoneHasNoNameAndNoAddresses) {
    setAddresses({ "10.0.0.1" });
    const auto sharePoint = share(smb);
    const auto service = host->serviceForDisplayType(smb);
    host.reset();
    replyWith({ -5016 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), -5016);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb:///Data" }));
    EXPECT_EQ(sharePoint->lastError.get(), "Server is not responding.");
}

TEST_F(ProtocolMounterTest, AServiceThatIsGoneHasNoScheme) {
    const auto sharePoint = share(smb);
    host->services.removeAll();
    replyWith({ -50 });
    EXPECT_EQ(smbMounter(sharePoint)->mountServer(), -50);
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "://server/Data" }));
}

TEST_F(ProtocolMounterTest, OpenFilesAreAMatterOfUnmountingAlone) {
    EXPECT_EQ(mountErrorText(-47), std::nullopt);
    EXPECT_EQ(unmountErrorText(-47), "One or more files are open, can not unmount");
}

} // namespace

} // namespace quorrel
