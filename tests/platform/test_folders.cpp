/*
 * Checks where Folders puts things. The program folder is the executable's folder unless a test
 * override is set. The per-user data folder follows an absolute XDG_CONFIG_HOME and otherwise
 * falls back to .config under HOME. WritableProgramFolderOr gives the program folder when files
 * can be written there, and the per-user sub-folder when they cannot. Environment changes go
 * through EnvGuard, so each lasts only until its block ends. Tests that set a program-folder
 * override clear it with an empty string before they end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ostream>

#include "platform/folders.h"
#include "tests/support/env_guard.h"
#include "tests/support/qstring_print_to.h"

namespace {

using test_support::EnvGuard;

TEST(Folders, ProgramFolderIsTheExecutablesFolderUnlessSetForTests) {
  EXPECT_EQ(Folders::ProgramFolder(), QCoreApplication::applicationDirPath());
  QTemporaryDir dir;
  // A trailing slash is dropped: the result equals the path without it.
  Folders::SetProgramFolderForTesting(dir.path() + QStringLiteral("/"));
  EXPECT_EQ(Folders::ProgramFolder(), dir.path());
  // An empty string removes the override again.
  Folders::SetProgramFolderForTesting(QString());
  EXPECT_EQ(Folders::ProgramFolder(), QCoreApplication::applicationDirPath());
}

TEST(Folders, UserDataFolderFollowsXdgConfigHome) {
  QTemporaryDir dir;
  {
    EnvGuard xdg("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")));
    const QString folder = Folders::UserDataFolder(QStringLiteral("ThermaSentinel"));
    EXPECT_EQ(folder, dir.filePath(QStringLiteral("cfg/ThermaSentinel")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // With no sub-folder name, the base folder itself is returned.
    EXPECT_EQ(Folders::UserDataFolder(), dir.filePath(QStringLiteral("cfg")));
    // With false as second argument, the path is returned without creating the folder.
    EXPECT_FALSE(QFileInfo(Folders::UserDataFolder(QStringLiteral("Other"), false)).exists());
  }
  {
    // A relative XDG_CONFIG_HOME is not valid: ~/.config is used.
    EnvGuard home("HOME", dir.path());
    EnvGuard xdg("XDG_CONFIG_HOME", QStringLiteral("relative/path"));
    EXPECT_EQ(Folders::UserDataFolder(QStringLiteral("Sub")), dir.filePath(QStringLiteral(".config/Sub")));
  }
}

TEST(Folders, WritableProgramFolderOrUserFolder) {
  QTemporaryDir dir;
  EnvGuard xdg("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")));
  Folders::SetProgramFolderForTesting(dir.path());
  EXPECT_EQ(Folders::WritableProgramFolderOr(QStringLiteral("Sub")), dir.path());
  // A program folder that cannot take files: the per-user folder instead.
  Folders::SetProgramFolderForTesting(dir.filePath(QStringLiteral("gone")));
  EXPECT_EQ(Folders::WritableProgramFolderOr(QStringLiteral("Sub")), dir.filePath(QStringLiteral("cfg/Sub")));
  // Root ignores permission bits, so the read-only case runs only for other users.
  if (::geteuid() != 0) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    // The owner may list and enter the folder but not create files in it.
    QFile::setPermissions(dir.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Folders::SetProgramFolderForTesting(dir.filePath(QStringLiteral("ro")));
    EXPECT_EQ(Folders::WritableProgramFolderOr(QStringLiteral("Sub")),
              dir.filePath(QStringLiteral("cfg/Sub")));
  }
  Folders::SetProgramFolderForTesting(QString());
}

}  // namespace
