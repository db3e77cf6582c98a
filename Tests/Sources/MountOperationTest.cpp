// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sources/MountOperation.h"

#include "Tests/Sources/MountFixture.h"

namespace quorrel {

namespace {

constexpr auto waitingLine = "Waiting resolve for :Host:server Mount:Data";
constexpr auto mountingLine = "Mounting :Host:server Mount:Data";
constexpr auto finishedLine = "Mount Operation Finished for :Host:server Mount:Data";

class MountOperationTest : public MountFixture {
protected:
    void mount(const std::shared_ptr<SharePointDefinition>& sharePoint) {
        MountOperation::initWithSharePointDefinition(sharePoint, environment)->main();
    }

    static void expectAtRest(const SharePointDefinition& sharePoint) {
        EXPECT_FALSE(sharePoint.mounting.get());
        EXPECT_FALSE(sharePoint.manualMount.get());
    }
};

TEST_F(MountOperationTest, WithoutASharePointNothingHappens) {
    mount(nullptr);
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_TRUE(volumes.requests().empty());
}

TEST_F(MountOperationTest, AMountIsLoggedFromItsBeginningToItsEnd) {
    const auto sharePoint = share(smb);
    mount(sharePoint);
    EXPECT_EQ(sink.texts(),
        (std::vector<std::string> {
            mountingLine, "Mounted server smb://server/Data, user == ann, refNum == 1", finishedLine }));
    EXPECT_TRUE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->status.get(), "Online");
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, AMountThatNobodyWantsLeavesNoTrace) {
    const auto sharePoint = share(smb);
    for (const OptionalFlag& notAutomatically : { OptionalFlag(false), OptionalFlag() }) {
        sharePoint->automatically.set(notAutomatically);
        sharePoint->setLastError("It broke.");
        mount(sharePoint);
        EXPECT_TRUE(volumes.requests().empty());
        EXPECT_TRUE(sink.lines().empty());
        EXPECT_EQ(sharePoint->lastError.get(), "It broke.");
        expectAtRest(*sharePoint);
    }
}

TEST_F(MountOperationTest, AMountThatTheUserAskedForIsMadeOnceAlsoWithoutAutomatically) {
    const auto sharePoint = share(smb);
    sharePoint->automatically.set(false);
    sharePoint->manualMount.set(true);
    mount(sharePoint);
    EXPECT_TRUE(sharePoint->mounted.get());
    expectAtRest(*sharePoint);
    mount(sharePoint);
    EXPECT_EQ(volumes.requests().size(), 1U);
}

TEST_F(MountOperationTest, ASecondOperationEndsAtOnceAndClearsTheMarks) {
    const auto sharePoint = share(smb);
    sharePoint->setMounting(true);
    sharePoint->manualMount.set(true);
    sharePoint->setLastError("It broke.");
    mount(sharePoint);
    EXPECT_TRUE(volumes.requests().empty());
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_EQ(sharePoint->lastError.get(), "It broke.");
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, TheOldErrorIsClearedBeforeMountingBegins) {
    const auto sharePoint = share(smb);
    sharePoint->setLastError("It broke.");
    AnnouncementRecorder recorder(*sharePoint);
    mount(sharePoint);
    const auto seen = recorder.take();
    const auto cleared = std::find(seen.begin(), seen.end(), "did lastError");
    const auto mounting = std::find(seen.begin(), seen.end(), "will mounting");
    EXPECT_LT(cleared - seen.begin(), mounting - seen.begin());
    EXPECT_EQ(sharePoint->lastError.get(), std::nullopt);
    EXPECT_FALSE(sharePoint->isError.get());
}

TEST_F(MountOperationTest, MountingIsShownWhileTheCallRuns) {
    const auto sharePoint = share(smb);
    FakeVolumeService::Reply reply;
    OptionalText status;
    reply.onCall = [&] { status = sharePoint->status.get(); };
    volumes.enqueueMountReply(reply);
    mount(sharePoint);
    EXPECT_EQ(status, "Mounting");
}

TEST_F(MountOperationTest, ADelayIsSleptOutBeforeTheFirstLookAtTheHost) {
    host->resolved.set(false);
    clock.at(Seconds(29), [&] { host->resolved.set(true); });
    const auto sharePoint = share(smb);
    sharePoint->isDelayed.set(true);
    sharePoint->delaySeconds.set(30.9);
    mount(sharePoint);
    EXPECT_EQ(clock.sleeps(), (std::vector { Seconds(30) }));
    EXPECT_EQ(sink.texts().at(0), "Delaying Mount 30 seconds for :Host:server Mount:Data");
    EXPECT_EQ(sink.texts().at(1), mountingLine);
    EXPECT_EQ(countOfLine(waitingLine), 0);
}

TEST_F(MountOperationTest, AZeroANegativeAndAnAbsentDelayDoNotSleep) {
    const auto sharePoint = share(smb);
    sharePoint->isDelayed.set(true);
    for (const std::optional<double> delay : { std::optional(0.0), std::optional(-5.0), std::optional<double>() }) {
        sharePoint->delaySeconds.set(delay);
        mount(sharePoint);
    }
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(countOfLine("Delaying Mount 0 seconds for :Host:server Mount:Data"), 2);
    EXPECT_EQ(countOfLine("Delaying Mount -5 seconds for :Host:server Mount:Data"), 1);
    EXPECT_EQ(volumes.requests().size(), 3U);
}

TEST_F(MountOperationTest, WithoutTheFlagADelayIsNotSleptOut) {
    const auto sharePoint = share(smb);
    sharePoint->delaySeconds.set(30);
    mount(sharePoint);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(MountOperationTest, AHostThatResolvesAfterTwelveSecondsIsMountedThenWithThreeWaitingLines) {
    host->resolved.set(false);
    clock.at(Seconds(12), [&] { host->resolved.set(true); });
    mount(share(smb));
    EXPECT_EQ(countOfLine(waitingLine), 3);
    EXPECT_EQ(sink.texts().at(3), mountingLine);
    EXPECT_EQ(clock.elapsed(), Seconds(12));
}

TEST_F(MountOperationTest, AHostThatNeverResolvesEndsAfterFiftySecondsInSilence) {
    host->resolved.set(false);
    const auto sharePoint = share(smb);
    sharePoint->manualMount.set(true);
    mount(sharePoint);
    EXPECT_EQ(sink.texts(), std::vector<std::string>(10, waitingLine));
    EXPECT_EQ(clock.elapsed(), Seconds(50));
    EXPECT_EQ(sharePoint->lastError.get(), std::nullopt);
    EXPECT_EQ(sharePoint->status.get(), "Offline");
    EXPECT_TRUE(volumes.requests().empty());
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, AHostThatResolvesAtTheVeryEndIsMounted) {
    host->resolved.set(false);
    clock.at(Seconds(50), [&] { host->resolved.set(true); });
    mount(share(smb));
    EXPECT_EQ(countOfLine(waitingLine), 10);
    EXPECT_EQ(countOfLine(mountingLine), 1);
}

TEST_F(MountOperationTest, AHostThatIsResolvedAndLostAgainDoesNotShortenTheWait) {
    host->resolved.set(false);
    for (const double second : { 1.0, 2.0, 12.5 })
        clock.at(Seconds(second), [&] {
            host->resolved.set(true);
            host->resolved.set(false);
        });
    mount(share(smb));
    EXPECT_EQ(sink.texts(), std::vector<std::string>(10, waitingLine));
    EXPECT_EQ(clock.elapsed(), Seconds(50));
}

TEST_F(MountOperationTest, TheMountWaitsUntilTheResolverHasWrittenThePort) {
    const auto sharePoint = share(smb);
    host->resolved.set(false);
    host->resolving.set(true);
    clock.at(Seconds(2), [&] { host->resolved.set(true); });
    clock.at(Seconds(3), [&] {
        sharePoint->parentService.get().lock()->port.set(4450);
        host->resolving.set(false);
    });
    mount(sharePoint);
    EXPECT_EQ(clock.elapsed(), Seconds(3));
    EXPECT_EQ(countOfLine(waitingLine), 1);
    EXPECT_NE(volumes.requests().at(0).url.find(":4450/"), std::string::npos);
}

TEST_F(MountOperationTest, AHostThatIsMarkedResolvedIsMountedAtTheNextLookAlsoWhileItIsResolving) {
    const auto sharePoint = share(smb);
    host->resolved.set(false);
    host->resolving.set(true);
    clock.at(Seconds(2), [&] { host->resolved.set(true); });
    mount(sharePoint);
    EXPECT_EQ(clock.elapsed(), Seconds(5));
    EXPECT_TRUE(sharePoint->mounted.get());
}

TEST_F(MountOperationTest, AHostDeletedWhileItIsWaitedForIsUnresolved) {
    host->resolved.set(false);
    const auto sharePoint = share(smb);
    clock.at(Seconds(7), [&] { host.reset(); });
    mount(sharePoint);
    EXPECT_EQ(countOfLine(waitingLine), 2);
    EXPECT_EQ(countOfLine("Waiting resolve for :Host: Mount:Data"), 8);
    EXPECT_TRUE(volumes.requests().empty());
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, ASharePointMovedToAnotherHostIsMountedThere) {
    host->resolved.set(false);
    const auto other = hostNamed("other");
    const auto sharePoint = share(smb);
    sharePoint->parentService.set(addService(other, smb));
    clock.at(Seconds(7), [&] { sharePoint->parentHost.set(other); });
    clock.at(Seconds(11), [&] { other->resolved.set(true); });
    mount(sharePoint);
    EXPECT_EQ(clock.elapsed(), Seconds(11));
    EXPECT_EQ(requestedUrls(), (std::vector<std::string> { "smb://other/Data" }));
}

TEST_F(MountOperationTest, ASharePointDeletedUnderItsMountIsMountedToTheEnd) {
    auto sharePoint = share(smb);
    const std::weak_ptr<SharePointDefinition> weak = sharePoint;
    FakeVolumeService::Reply reply;
    reply.onCall = [&] {
        host->sharePoints.removeAll();
        host->services.removeAll();
        host.reset();
        sharePoint.reset();
    };
    volumes.enqueueMountReply(reply);
    auto operation = MountOperation::initWithSharePointDefinition(sharePoint, environment);
    operation->main();
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(weak.lock()->mounted.get());
    EXPECT_EQ(sink.lastText(), "Mount Operation Finished for :Host: Mount:Data");
    operation.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(MountOperationTest, EveryServiceHasItsMounter) {
    // The guest's way in tells the mounters apart.
    const std::vector<std::pair<const char*, std::string>> urls {
        { afp, "afp://Guest;AUTH=No%20User%20Authent:password@server/Data" },
        { ftp, "ftp://server/Data" },
        { smb, "smb://server/Data" },
        { cifs, "smb://server/Data" },
        { webDav, "http://server/Data" },
        { secureWebDav, "https://server/Data" },
    };
    for (const auto& [displayType, url] : urls) {
        SCOPED_TRACE(displayType);
        const auto sharePoint = share(displayType);
        sharePoint->guestLogin.set(true);
        mount(sharePoint);
        ASSERT_FALSE(volumes.requests().empty());
        EXPECT_EQ(volumes.requests().back().url, url);
        const auto user = volumes.requests().back().user;
        EXPECT_EQ(user, displayType == ftp ? "anonymous" : url.starts_with("http") ? "ann" : "Guest");
    }
    EXPECT_EQ(volumes.requests().size(), urls.size());
}

TEST_F(MountOperationTest, AServiceOfNoMounterMountsNothingWithoutAnError) {
    for (const OptionalText& type : { OptionalText(nfs), OptionalText("smb"), OptionalText() }) {
        sink.clear();
        const auto sharePoint = share(smb);
        const auto service = addService(host, "x");
        service->displayType.set(type);
        sharePoint->parentService.set(service);
        mount(sharePoint);
        EXPECT_EQ(sink.texts(), (std::vector<std::string> { mountingLine, finishedLine }));
        EXPECT_EQ(sharePoint->lastError.get(), std::nullopt);
        EXPECT_FALSE(sharePoint->mounted.get());
    }
    EXPECT_TRUE(volumes.requests().empty());
}

TEST_F(MountOperationTest, ATransientStatusIsTriedFiveTimesInAll) {
    replyWith({ -36, -36, -36, -36, -36, -36 });
    const auto sharePoint = share(smb);
    mount(sharePoint);
    EXPECT_EQ(volumes.requests().size(), 5U);
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(sharePoint->lastError.get(), "See log for error.");
    EXPECT_EQ(countOfLine(finishedLine), 1);
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, TheFirstStatusThatIsNotTransientEndsTheTries) {
    replyWith({ 1, 0 });
    const auto sharePoint = share(smb);
    mount(sharePoint);
    EXPECT_EQ(volumes.requests().size(), 2U);
    EXPECT_TRUE(sharePoint->mounted.get());
    replyWith({ -36, 1, -5023 });
    mount(sharePoint);
    EXPECT_EQ(volumes.requests().size(), 5U);
    EXPECT_FALSE(sharePoint->mounted.get());
}

TEST_F(MountOperationTest, AStartedOperationRunsToItsEndCancelledOrNot) {
    const auto sharePoint = share(smb);
    const auto operation = MountOperation::initWithSharePointDefinition(sharePoint, environment);
    operation->cancel();
    operation->main();
    EXPECT_TRUE(sharePoint->mounted.get());
}

TEST_F(MountOperationTest, TheScriptOfAMountedShareRunsWithItsArguments) {
    const auto sharePoint = share(smb);
    sharePoint->script.set("/bin/after");
    sharePoint->scriptArguments.set("a b");
    bool mountingWhileItRuns = false;
    childProcess.setResponder("/bin/after", [&](const FakeChildProcess::Call&) {
        mountingWhileItRuns = sharePoint->mounting.get();
        return ChildProcessResult { true, {}, "done\n" };
    });
    mount(sharePoint);
    EXPECT_EQ(childProcess.calls(), (std::vector<FakeChildProcess::Call> { { "/bin/after", { "a b" } } }));
    EXPECT_TRUE(mountingWhileItRuns);
    const auto texts = sink.texts();
    ASSERT_EQ(texts.size(), 6U);
    EXPECT_EQ(texts[2], finishedLine);
    EXPECT_EQ(texts[3], "Executing script for :Host:server Mount:Data");
    EXPECT_EQ(texts[4], "Running script: /bin/after a b");
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, NoScriptNoRun) {
    const auto sharePoint = share(smb);
    for (const OptionalText& none : { OptionalText(""), OptionalText() }) {
        sharePoint->script.set(none);
        mount(sharePoint);
        EXPECT_TRUE(sharePoint->mounted.get());
    }
    EXPECT_TRUE(childProcess.calls().empty());
    EXPECT_FALSE(sink.contains("script"));
}

TEST_F(MountOperationTest, TheScriptOfAShareThatIsNotMountedDoesNotRun) {
    const auto sharePoint = share(smb);
    sharePoint->script.set("/bin/after");
    replyWith({ -5023 });
    mount(sharePoint);
    EXPECT_TRUE(childProcess.calls().empty());
}

TEST_F(MountOperationTest, AScriptThatCannotBeStartedLeavesTheShareMounted) {
    const FakeStringTable german(
        FakeStringTable::Texts { { "The script could not be started.", "Das Skript startet nicht." } });
    MountEnvironment there { volumes, childProcess, clock, log, german };
    const auto sharePoint = share(smb);
    sharePoint->script.set("/bin/after");
    sharePoint->manualMount.set(true);
    childProcess.setFailure("/bin/after", "Permission denied");
    MountOperation::initWithSharePointDefinition(sharePoint, there)->main();
    EXPECT_TRUE(sharePoint->mounted.get());
    EXPECT_EQ(sharePoint->status.get(), "Online");
    EXPECT_EQ(sharePoint->lastError.get(), "Das Skript startet nicht.");
    EXPECT_TRUE(sharePoint->isError.get());
    EXPECT_EQ(countOfLine("The script /bin/after could not be started: Permission denied"), 1);
    EXPECT_EQ(sink.lastText(), "The script /bin/after could not be started: Permission denied");
    expectAtRest(*sharePoint);
}

TEST_F(MountOperationTest, WithTheLogOffAMountSaysNothing) {
    preferences.set("logToConsole", false);
    host->resolved.set(false);
    clock.at(Seconds(3), [&] { host->resolved.set(true); });
    const auto sharePoint = share(smb);
    sharePoint->isDelayed.set(true);
    sharePoint->delaySeconds.set(1);
    sharePoint->script.set("/bin/after");
    childProcess.setOutput("/bin/after", "x");
    mount(sharePoint);
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_TRUE(sharePoint->mounted.get());
    EXPECT_EQ(childProcess.calls().size(), 1U);
}

} // namespace

} // namespace quorrel
