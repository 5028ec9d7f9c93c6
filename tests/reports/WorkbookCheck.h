#pragma once

// Reads a written workbook back with a real spreadsheet reader (openpyxl,
// through tests/data/reports/check_workbook.py) and returns what it found.

#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport
{

// A python3 that has openpyxl: Debian's, which the setup installs it for,
// before whatever python3 comes first on the path.
inline QString PythonWithOpenpyxl()
{
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates.append(onPath);
    for (const QString &python : candidates) {
        if (!QFile::exists(python))
            continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return {};
}

// The checker's findings: "cells" (coordinate to text), "pictures", "merged",
// "parts", "problems" (package faults), "sheet". On failure "error" says why.
inline QJsonObject CheckWorkbook(const QString &path)
{
    static const QString python = PythonWithOpenpyxl();
    if (python.isEmpty())
        return {{QStringLiteral("error"),
                 QStringLiteral("no python3 with openpyxl (scripts/setup installs it)")}};
    const ProcessResult r =
        Run(python, {DataPath(QStringLiteral("reports/check_workbook.py")), path}, {}, 30000);
    if (r.status != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(r.err)}};
    return QJsonDocument::fromJson(r.out).object();
}

// The report template as the build packs it.
inline QString TemplatePath()
{
    return BinPath(QStringLiteral("Report.src"));
}

} // namespace testsupport
