#pragma once

#include <QString>

namespace mevo {

// Why a click on "开始处理" does not start a run, checked in this order.
enum class StartRefusal {
    None,
    EmptyList,       // follow-up: the add-pictures command (a click on cmdAdd)
    BothSizesZero,   // follow-up: focus to txtW with its whole text selected
    NoOutputFolder,  // follow-up: the output folder command (a click on cmdODir)
    NoUploadAddress, // follow-up: the network settings window, modally
};

struct StartCheck {
    StartRefusal refusal = StartRefusal::None;
    QString message; // for an error box; empty when the run may start
};

// The four checks before a run. The size texts are compared as texts, so "00" and "00" pass.
StartCheck checkBeforeRun(int pictureCount, const QString& widthText, const QString& heightText,
                          const QString& outputDir, bool uploadOn, const QString& ftpName);

// More than 100 pictures, or uploading on: the window offers to minimise itself for the run.
bool shouldOfferMinimise(int pictureCount, bool uploadOn);

// "进度:3/20" on cmdDone after the third of twenty pictures.
QString progressCaption(int done, int count);

inline const QString kStartCaption = QStringLiteral("开始处理");
inline const QString kNoPictures = QStringLiteral("没有添加要处理的图片！");
inline const QString kBothSizesZero = QStringLiteral("图片尺寸不能同时为0！");
inline const QString kNoOutputFolder = QStringLiteral("请设置图片输出目录！");
inline const QString kNoUploadAddress = QStringLiteral("网络参数还没设置或设置错误！");
inline const QString kMinimiseQuestion = QStringLiteral(
    "处理这些图片可能需要比较常的时间,为不干扰您的工作,软件将在最小化状态下运行。\r\n确认最小化吗？");

} // namespace mevo
