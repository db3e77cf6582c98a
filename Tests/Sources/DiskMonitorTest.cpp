// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sources/DiskMonitor.h"

#include "Tests/Sources/WatchFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class DiskMonitorTest : public WatchFixture {
protected:
    static VolumeDescription network(OptionalText name, OptionalText kind, OptionalText path) {
        return { std::move(name), std::move(kind), std::move(path), true, {} };
    }

    static VolumeDescription volumeAt(const std::string& kind, const std::string& path, const std::string& name = {}) {
        return network(name, kind, "file://" + path);
    }

    /// The name that an SMB volume at that mount point comes under.
    std::string nameOfShareAt(const std::string& path) {
        posted.clear();
        volumes.appear(volumeAt("smbfs", path, "never this"));
        return posted.size() == 1 ? posted.front().text("name").value_or("none") : "not one notification";
    }

    static Dictionary info(int action, const std::string& name, const std::string& type) {
        return Dictionary::withDistinctKeys({ { "action", action }, { "name", name }, { "type", type } });
    }

    std::shared_ptr<HostDefinition> addHost(const std::string& name) {
        catalogue.push_back(HostDefinition::initWithName(name, context));
        return catalogue.back();
    }

    std::shared_ptr<SharePointDefinition> addShare(
        const std::shared_ptr<HostDefinition>& host, const std::string& name, const std::string& displayType = smb) {
        auto share = SharePointDefinition::initWithParentHost(host);
        share->setDisplayType(displayType);
        share->sharePoint.set(name);
        host->sharePoints.append(share);
        return share;
    }

    FakeStringTable strings;
    CatalogueContextPointer context = std::make_shared<CatalogueContext>(CatalogueContext { strings, workspace });
    std::vector<std::shared_ptr<HostDefinition>> catalogue;
    std::vector<Dictionary> posted;
    const Subscription observer = center.addObserver("diskAddRemoveNotification", [this](const auto& notification) {
        EXPECT_EQ(notification.object, nullptr);
        posted.push_back(notification.userInfo.value_or(Dictionary()));
    });
    std::optional<DiskMonitor> monitor { std::in_place, environment, [this] { return catalogue; } };
};

TEST_F(DiskMonitorTest, registersForDeparturesFirstAndUnregistersTheOtherWayRound) {
    EXPECT_EQ(volumes.registrations(), 2);
    monitor.reset();
    EXPECT_THAT(volumes.events(),
        ElementsAre(
            "disappeared registered", "appeared registered", "appeared unregistered", "disappeared unregistered"));
    volumes.appear(volumeAt("smbfs", "/mnt/Public"));
    EXPECT_THAT(posted, IsEmpty());
}

TEST_F(DiskMonitorTest, aVolumeIsAnnouncedWhenItComesAndWhenItGoes) {
    const int volume = volumes.appear(volumeAt("smbfs", "/home/ann/Volumes/Public"));
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb)));
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb), info(90, "Public", smb)));
}

TEST_F(DiskMonitorTest, whatIsThereAlreadyIsAnnouncedOnce) {
    monitor.reset();
    volumes.appear(volumeAt("smbfs", "/mnt/Public"));
    monitor.emplace(environment);
    EXPECT_THAT(posted, IsEmpty()); // not while the monitor is being made
    volumes.runPending();
    volumes.runPending();
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb)));
}

TEST_F(DiskMonitorTest, localVolumesAreIgnored) {
    auto local = volumeAt("smbfs", "/mnt/Public", "Public");
    local.isNetwork = false;
    volumes.disappear(volumes.appear(local));
    EXPECT_THAT(posted, IsEmpty());
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(DiskMonitorTest, theNumberThatKeepsAMountPointUniqueIsNoPartOfTheName) {
    EXPECT_EQ(nameOfShareAt("/mnt/Public-1"), "Public");
    EXPECT_EQ(nameOfShareAt("/mnt/my-share"), "my-share");
    EXPECT_EQ(nameOfShareAt("/mnt/Public-0"), "Public-0");
    EXPECT_EQ(nameOfShareAt("/mnt/Public%20-2"), "Public");
    EXPECT_EQ(nameOfShareAt("/mnt/Public-1/"), "Public");
    EXPECT_EQ(nameOfShareAt("/mnt/B%C3%BCro%20100%25-3"), "Büro 100%");
}

TEST_F(DiskMonitorTest, aNameIsFoundInAPath) {
    const auto name = DiskMonitor::getNameFromPath;
    EXPECT_EQ(name("/a/Public -2"), "Public");
    EXPECT_EQ(name("/a/Public- 2 "), "Public");
    EXPECT_EQ(name("/a/ Public -2"), "Public");
    EXPECT_EQ(name("/a/Public-2x"), "Public");
    EXPECT_EQ(name("/a/Public-007"), "Public");
    EXPECT_EQ(name("/a/Public-99999999999999999999999"), "Public");
    EXPECT_EQ(name("/a/my-share-12"), "my-share");
    EXPECT_EQ(name("/a/my--1"), "my-");
    EXPECT_EQ(name("/a-1/Public"), "Public");
    EXPECT_EQ(name("/a/Public-1//"), "Public");
    EXPECT_EQ(name("Public-1"), "Public");
    EXPECT_EQ(name("-1"), "");
    for (const std::string whole : { "Public", "Public-", "Public-00", "Public-x1", "Public-+1", "Public -0 " })
        EXPECT_EQ(name("/a/" + whole), whole);
    EXPECT_EQ(name("/"), "");
    EXPECT_EQ(name(""), "");
}

TEST_F(DiskMonitorTest, kindsThatHaveAServiceAreAnnouncedByItsNameAndOthersByTheirOwn) {
    for (const auto& [kind, type] : std::vector<std::pair<std::string, std::string>> { { "afpfs", afp },
             { "webdav", webDav }, { "ftp", "ftp" }, { "nfs", "nfs" }, { "SMBFS", "SMBFS" }, { "", "" } }) {
        posted.clear();
        volumes.appear(volumeAt(kind, "/mnt/Public-1", "Volume-1"));
        EXPECT_THAT(posted, ElementsAre(info(91, "Volume-1", type))) << kind; // never by the mount point
    }
}

TEST_F(DiskMonitorTest, theAnnouncementEndsAtTheFirstAbsentValue) {
    const auto only = [](int action) { return Dictionary::withDistinctKeys({ { "action", action } }); };
    volumes.disappear(volumes.appear(network(std::nullopt, "afpfs", "file:///mnt/a")));
    EXPECT_THAT(posted, ElementsAre(only(91), only(90)));
    posted.clear();
    volumes.appear(network("Public", "smbfs", std::nullopt)); // a share without a path
    EXPECT_THAT(posted, ElementsAre(only(91)));
    posted.clear();
    volumes.appear(network("Public", std::nullopt, std::nullopt));
    EXPECT_THAT(posted, ElementsAre(Dictionary::withDistinctKeys({ { "action", 91 }, { "name", "Public" } })));
}

TEST_F(DiskMonitorTest, theWholeDescriptionIsLoggedInOneLine) {
    volumes.disappear(volumes.appear(volumeAt("smbfs", "/mnt/P", "a \"b\"\\\nc")));
    volumes.appear(network(std::nullopt, std::nullopt, std::nullopt));
    const std::string description = "{ DAVolumeName = \"a \\\"b\\\"\\\\\\nc\"; DAVolumeKind = \"smbfs\"; "
                                    "DAVolumePath = \"file:///mnt/P\"; DAVolumeNetwork = 1; }";
    EXPECT_THAT(sink.texts(),
        ElementsAre("DiskAppearedCallback diskDescription = " + description,
            "DiskDisappearedCallback diskDescription = " + description,
            "DiskAppearedCallback diskDescription = { DAVolumeNetwork = 1; }"));
    sink.clear();
    preferences.set("logToConsole", false);
    volumes.appear(volumeAt("smbfs", "/mnt/P"));
    EXPECT_THAT(sink.texts(), IsEmpty());
}

TEST_F(DiskMonitorTest, noLoginIsLogged) {
    const auto logged = [this](const std::string& url) {
        sink.clear();
        volumes.appear(network(std::nullopt, std::nullopt, url));
        return sink.texts().front();
    };
    EXPECT_THAT(logged("smb://ann:secret@server/Public"), testing::HasSubstr("\"smb://server/Public\""));
    EXPECT_THAT(logged("smb://ann:se/cr@et@server/Public"), testing::HasSubstr("\"smb://server/Public\""));
    EXPECT_THAT(logged("//ann@server/Public"), testing::HasSubstr("\"//server/Public\""));
    EXPECT_THAT(logged("file:///run/user/1000/a@b"), testing::HasSubstr("\"file:///run/user/1000/a@b\""));
    EXPECT_THAT(logged("ftp:"), testing::HasSubstr("\"ftp:\""));
    EXPECT_THAT(logged(""), testing::HasSubstr("DAVolumePath = \"\";"));
}

TEST_F(DiskMonitorTest, aShareIsAnnouncedAsTheCatalogueSpellsIt) {
    addShare(addHost("server"), "Büro PUBLIC");
    volumes.disappear(volumes.appear(volumeAt("smbfs", "/mnt/b%C3%BCro%20public-1")));
    EXPECT_THAT(posted, ElementsAre(info(91, "Büro PUBLIC", smb), info(90, "Büro PUBLIC", smb)));
}

TEST_F(DiskMonitorTest, withoutACatalogueNamesStayAsTheyAre) {
    monitor.emplace(environment);
    volumes.appear(volumeAt("smbfs", "/mnt/public"));
    EXPECT_THAT(posted, ElementsAre(info(91, "public", smb)));
}

TEST_F(DiskMonitorTest, aShareThatIsSpelledOtherwiseMeanwhileIsUnmarkedUnderItsNewName) {
    const auto share = addShare(addHost("server"), "Public");
    const int volume = volumes.appear(volumeAt("smbfs", "/mnt/public"));
    share->sharePoint.set("PUBLIC");
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb), info(90, "PUBLIC", smb)));
}

TEST_F(DiskMonitorTest, aShareThatIsAddedMeanwhileIsUnmarked) {
    const int volume = volumes.appear(volumeAt("smbfs", "/mnt/public"));
    addShare(addHost("server"), "Public"); // and is marked by its own mount
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "public", smb), info(90, "Public", smb)));
}

TEST_F(DiskMonitorTest, theShareThatWasMarkedIsUnmarkedThoughABetterNameIsAddedMeanwhile) {
    addShare(addHost("server"), "Public");
    const int volume = volumes.appear(volumeAt("smbfs", "/mnt/public"));
    addShare(addHost("newcomer"), "public");
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb), info(90, "Public", smb)));
}

TEST_F(DiskMonitorTest, aShareThatIsGoneFromTheCatalogueIsTakenAwayAsItWasAnnounced) {
    addShare(addHost("server"), "Public");
    const int volume = volumes.appear(volumeAt("smbfs", "/mnt/public"));
    catalogue.clear();
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb), info(90, "Public", smb)));
    // That was this volume's name; the next one there has its own.
    posted.clear();
    volumes.disappear(volumes.appear(volumeAt("smbfs", "/mnt/public")));
    EXPECT_THAT(posted, ElementsAre(info(91, "public", smb), info(90, "public", smb)));
}

TEST_F(DiskMonitorTest, volumesOfOneNameFromTwoServersKeepTheirNamesApart) {
    addShare(addHost("one"), "Public");
    addShare(addHost("two"), "PUBLIC");
    const auto from = [](const std::string& server) {
        auto volume = volumeAt("smbfs", "/mnt/public");
        volume.serverName = server;
        return volume;
    };
    const int first = volumes.appear(from("one"));
    const int second = volumes.appear(from("two"));
    volumes.disappear(first);
    volumes.disappear(second);
    EXPECT_THAT(posted,
        ElementsAre(
            info(91, "Public", smb), info(91, "PUBLIC", smb), info(90, "Public", smb), info(90, "PUBLIC", smb)));
}

TEST_F(DiskMonitorTest, whoHearsOfAVolumeMayDestroyIt) {
    const auto subscription = center.addObserver("diskAddRemoveNotification", [this](const auto&) { monitor.reset(); });
    addShare(addHost("server"), "Public");
    const int volume = volumes.appear(volumeAt("smbfs", "/mnt/public"));
    volumes.disappear(volume);
    EXPECT_THAT(posted, ElementsAre(info(91, "Public", smb)));
    EXPECT_EQ(volumes.registrations(), 0);
}

} // namespace
} // namespace quorrel
