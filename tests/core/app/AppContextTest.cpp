#include "AppContext.h"
#include "app/AppInfo.h"
#include "TempEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oxel;

// Unreadable product data is reported with its reason; the program goes on
// without it (the package test runs the programs on spoilt data).
TEST(AppContext, MissingProductDataIsReportedNotFatal)
{
    QTemporaryDir empty;
    ProductData products;
    QString error;
    EXPECT_FALSE(products.load(empty.filePath(QStringLiteral("products.json")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Not installed, a program reads the build tree's data: product data,
// pictures and both manuals, where they are (no copies in the user's folders).
TEST(AppContext, ProductDataLoadsFromTheDataFolder)
{
    TempEnv env;
    AppContext ctx;
    EXPECT_TRUE(ctx.productsError.isEmpty()) << ctx.productsError.toStdString();
    EXPECT_EQ(ProductData::defaultPath(), DataFolder() + QStringLiteral("/products.json"));
    for (int language : {0, 1}) {
        const QString manual = ManualPath(language);
        EXPECT_TRUE(manual.startsWith(DataFolder() + QStringLiteral("/manual/"))) << manual.toStdString();
        EXPECT_TRUE(QFileInfo::exists(manual)) << manual.toStdString();
    }
    EXPECT_TRUE(ManualPath(0).endsWith(QStringLiteral("/DE_Manual_Oxel_Connect.pdf")));
    EXPECT_TRUE(ManualPath(1).endsWith(QStringLiteral("/EN_Manual_Oxel_Connect.pdf")));
    EXPECT_TRUE(QDir(AppDataPath()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}
