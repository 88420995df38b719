/*
 * Gives AppError and its subclasses their "Exception: " prefix; others keep what().
 */
#include "core/app_error.h"

QString errorText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->textForm();
    return QString::fromUtf8(e.what());
}
