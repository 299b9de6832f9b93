// The desktop keyring as a workstation without one meets it: every call fails, and what the
// user is told is Spanish, never the keyring library's own English words.

#include "platform/secretstore.h"
#include "app_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyringSecretStore, WithNoKeyringEveryCallFailsInSpanish)
{
    // no session bus to reach: what a machine without a desktop keyring gives
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrova-no-bus");
    testutil::ensureGuiApp();
    platform::KeyringSecretStore keyring(QStringLiteral("KestrovaPrueba"));
    QString error;
    EXPECT_FALSE(keyring.write(QStringLiteral("prueba/clave"), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("El llavero del sistema"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(keyring.read(QStringLiteral("prueba/clave"), &error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("El llavero del sistema")) ||
                error == QStringLiteral("La clave no está en el llavero del sistema"))
        << error.toStdString();
}

} // namespace
