#include "app/AppContext.h"
#include "TempEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace oxel;

// Without its product data the program still starts, and says why the data is missing.
TEST(AppContext, MissingProductDataIsReportedNotFatal)
{
    TempEnv env;
    QTemporaryDir empty;
    qputenv("OXEL_DATA_DIR", empty.path().toUtf8());
    AppContext ctx;
    qunsetenv("OXEL_DATA_DIR");
    EXPECT_FALSE(ctx.productsError.isEmpty());
}

TEST(AppContext, ProductDataLoadsFromTheDataFolder)
{
    TempEnv env;
    qputenv("OXEL_DATA_DIR", OXEL_TEST_DATA_DIR);
    AppContext ctx;
    qunsetenv("OXEL_DATA_DIR");
    EXPECT_TRUE(ctx.productsError.isEmpty()) << ctx.productsError.toStdString();
}
