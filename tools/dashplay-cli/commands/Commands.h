#pragma once

#include <QStringList>

namespace cli
{
class CommandLine;
}

// The commands of dashplay-cli, one file each in this folder.
namespace cli
{

// Each command takes the arguments after its own name and returns the exit status.
int cmdPack(const QStringList &args);
int cmdXml(const QStringList &args);
int cmdLines(const QStringList &args);
int cmdScan(const QStringList &args);
int cmdCard(const QStringList &args);
// card drives and card format (CmdCardFormat.cpp), reached through cmdCard.
int cmdCardDrives(const CommandLine &line, const QStringList &args);
int cmdCardFormat(const CommandLine &line, const QStringList &targets);
int cmdMakeSample(const QStringList &args);
int cmdInfo(const QStringList &args);
int cmdRepair(const QStringList &args);
int cmdTrack(const QStringList &args);
int cmdTrips(const QStringList &args);
int cmdReport(const QStringList &args);
int cmdSkin(const QStringList &args);
int cmdSnapshot(const QStringList &args);
int cmdExport(const QStringList &args);
int cmdVerify(const QStringList &args);
int cmdImport(const QStringList &args);
int cmdTiles(const QStringList &args);

} // namespace cli
