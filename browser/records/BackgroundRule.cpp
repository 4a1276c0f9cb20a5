/*
 * Turns the stored background choice into the main window's start-up picture and hands the caller
 * the own-picture path.
 */
#include "browser/records/BackgroundRule.h"

#include "browser/common/Pictures.h"

#include <QFileInfo>

namespace BackgroundRule {

std::optional<PanelPicture> startupPicture(const Background &stored, QString *customPicturePath)
{
    if (stored.bj >= Pictures::LightBlue && stored.bj <= Pictures::InkWash)
        return Pictures::backgroundDrawing(stored.bj);
    if (stored.bj != OwnPicture)
        return std::nullopt;
    if (customPicturePath)
        *customPicturePath = stored.lj;
    // The path is already handed out above, so a missing own file still reports it while the
    // light-blue drawing is shown.
    if (!QFileInfo::exists(stored.lj))
        return Pictures::backgroundDrawing(Pictures::LightBlue);
    QImage own;
    if (!own.load(stored.lj))
        return std::nullopt;
    return PanelPicture(own);
}

} // namespace BackgroundRule
