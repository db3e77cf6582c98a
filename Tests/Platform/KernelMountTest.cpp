// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Linux/KernelMount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace quorrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

VolumeDescription described(const std::string& fileSystem, const std::string& source) {
    return KernelMount { "/mnt/Somewhere", fileSystem, source }.describe();
}

/// "name kind path server".
std::string inShort(const VolumeDescription& volume) {
    return *volume.volumeName + " " + *volume.volumeKind + " " + *volume.volumePath + " " + volume.serverName;
}

TEST(KernelMountTest, readsTheKernelsLines) {
    const auto mounts = KernelMount::parse(
        "22 28 0:20 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
        "36 35 0:55 / /mnt/data rw,relatime shared:1 master:2 - cifs //files/Data rw,vers=3.1.1,username=ann\n"
        "37 35 0:56 / /mnt/plain rw - nfs4 files:/export/plain rw,addr=10.0.0.2\n");
    EXPECT_THAT(mounts,
        ElementsAre(KernelMount { "/sys", "sysfs", "sysfs" }, KernelMount { "/mnt/data", "cifs", "//files/Data" },
            KernelMount { "/mnt/plain", "nfs4", "files:/export/plain" }));
    EXPECT_FALSE(mounts[0].isNetwork());
    EXPECT_TRUE(mounts[1].isNetwork());
    EXPECT_TRUE(mounts[2].isNetwork());
}

TEST(KernelMountTest, undoesTheEscapesOfNames) {
    const auto mounts
        = KernelMount::parse("36 35 0:55 / /mnt/a\\040b\\011c\\012d\\134e rw - cifs //files/Two\\040Words rw\n"
                             "37 35 0:56 / /mnt/\\0401 rw - nfs files:/\\12\\999\\ rw\n");
    EXPECT_THAT(mounts,
        ElementsAre(KernelMount { "/mnt/a b\tc\nd\\e", "cifs", "//files/Two Words" },
            KernelMount { "/mnt/ 1", "nfs", "files:/\\12\\999\\" }));
    EXPECT_EQ(mounts[0].describe().volumeName, "Two Words");
    EXPECT_EQ(mounts[0].describe().volumePath, "file:///net/files/Two%20Words");
}

TEST(KernelMountTest, leavesOutWhatCannotBeRead) {
    for (const std::string text : { "", "\n\n", "36", "36 35 0:55 / /mnt/data rw", "36 35 0:55 / /mnt/data rw - cifs",
             "36 35 0:55 / /mnt/data rw shared:1 cifs //files/Data rw", " - cifs //files/Data rw",
             "- - - - - - cifs //files/Data" })
        EXPECT_THAT(KernelMount::parse(text), IsEmpty()) << text;
    // The kernel leaves the place of an empty source empty.
    EXPECT_THAT(KernelMount::parse("36 35 0:55 / /mnt/data rw - cifs  rw"),
        ElementsAre(KernelMount { "/mnt/data", "cifs", "" }));
    EXPECT_EQ(KernelMount::parse("36 35 0:55 / /mnt/data rw - cifs  rw")[0].describe().volumeName, "data");
}

TEST(KernelMountTest, standsWhateverTheTextHolds) {
    std::mt19937 random(7);
    using namespace std::string_literals;
    const auto alphabet = "\\0123 -/:@#\n\t\xff[]a\0"s;
    std::size_t read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = "1 2 3 4 ";
        for (int index = 0; index < 40; ++index)
            text += alphabet[random() % alphabet.size()];
        text += " 7 - fuse.sshfs ";
        for (int index = 0; index < 20; ++index)
            text += alphabet[random() % alphabet.size()];
        text += " rw";
        for (const auto& mount : KernelMount::parse(text)) {
            const auto volume = mount.describe();
            read += volume.volumeName->size() + volume.volumePath->size();
        }
    }
    EXPECT_GT(read, 0U);
}

TEST(KernelMountTest, callsFileSystemsByTheirKind) {
    const std::vector<std::pair<std::string, std::string>> kinds { { "cifs", "smbfs" }, { "smb3", "smbfs" },
        { "fuse.cifs", "smbfs" }, { "nfs", "nfs" }, { "nfs4", "nfs" }, { "davfs", "webdav" },
        { "fuse.davfs", "webdav" }, { "fuse.afpfs", "afpfs" }, { "fuse.curlftpfs", "ftp" },
        { "fuse.sshfs", "fuse.sshfs" }, { "fuse.rclone", "fuse.rclone" } };
    for (const auto& [fileSystem, kind] : kinds) {
        EXPECT_EQ(described(fileSystem, "//files/Data").volumeKind, kind);
        EXPECT_TRUE(described(fileSystem, "//files/Data").isNetwork) << fileSystem;
    }
    for (const std::string local : { "ext4", "tmpfs", "fuse", "fuseblk", "fuse.gvfsd-fuse", "fuse.portal", "autofs",
             "overlay", "nfsd", "rpc_pipefs", "" })
        EXPECT_FALSE(described(local, "//files/Data").isNetwork) << local;
}

TEST(KernelMountTest, tellsServerAndShareFromTheSource) {
    EXPECT_EQ(inShort(described("cifs", "//files/Data")), "Data smbfs file:///net/files/Data files");
    EXPECT_EQ(inShort(described("cifs", "\\\\files\\Data")), "Data smbfs file:///net/files/Data files");
    EXPECT_EQ(inShort(described("smb3", "//files/Data/sub/")), "sub smbfs file:///net/files/sub files");
    EXPECT_EQ(inShort(described("nfs", "files:/export/music")), "music nfs file:///net/files/music files");
    EXPECT_EQ(inShort(described("nfs4", "[fd00::2]:/")), "fd00::2 nfs file:///net/fd00%3A%3A2/fd00%3A%3A2 fd00::2");
    EXPECT_EQ(inShort(described("fuse.sshfs", "files:")), "files fuse.sshfs file:///net/files/files files");
    EXPECT_EQ(inShort(described("fuse.sshfs", "files:a/b")), "b fuse.sshfs file:///net/files/b files");
    EXPECT_EQ(inShort(described("fuse.afpfs", "afp://files/Public")), "Public afpfs file:///net/files/Public files");
}

TEST(KernelMountTest, namesWebAndTransferFoldersByTheirWholePath) {
    EXPECT_EQ(inShort(described("davfs", "https://files:8443/a%20b/c/")), "a b/c webdav file:///net/files/c files");
    EXPECT_EQ(inShort(described("davfs", "http://files/")), "files webdav file:///net/files/files files");
    EXPECT_EQ(inShort(described("fuse.curlftpfs", "curlftpfs#ftp://files/pub/new")),
        "pub/new ftp file:///net/files/new files");
}

TEST(KernelMountTest, tellsNoLogin) {
    for (const auto& [fileSystem, source] : std::vector<std::pair<std::string, std::string>> {
             { "fuse.sshfs", "ann@files:/home/data" },
             { "fuse.sshfs", "ann@[fd00::2]:/data" },
             { "davfs", "https://ann:s3cret@files/data" },
             { "fuse.curlftpfs", "curlftpfs#ftp://ann:s3cret@files/data" },
             { "cifs", "//ann:s3cret@files/data" },
         }) {
        const auto text = inShort(described(fileSystem, source));
        EXPECT_TRUE(text.starts_with("data ")) << text;
        EXPECT_EQ(text.find("ann"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
}

TEST(KernelMountTest, aNameThatEndsLikeANumberedOneKeepsItsNumber) {
    EXPECT_EQ(described("cifs", "//files/backup-2").volumePath, "file:///net/files/backup-2-1");
    EXPECT_EQ(described("cifs", "//files/backup- 2nd").volumePath, "file:///net/files/backup-%202nd-1");
    EXPECT_EQ(described("cifs", "//files/my-share").volumePath, "file:///net/files/my-share");
    EXPECT_EQ(described("cifs", "//files/backup-").volumePath, "file:///net/files/backup-");
}

TEST(KernelMountTest, oneSourceIsOneVolumeWhereverItIsMounted) {
    const KernelMount first { "/mnt/a", "cifs", "//files/Data" };
    const KernelMount bound { "/srv/b", "cifs", "//files/Data" };
    const KernelMount other { "/mnt/a", "cifs", "//files/Other" };
    EXPECT_EQ(first.identity(), bound.identity());
    EXPECT_NE(first.identity(), other.identity());
    EXPECT_EQ(inShort(first.describe()), inShort(bound.describe()));
}

} // namespace
} // namespace quorrel
