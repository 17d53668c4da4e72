#include "app/fonts/receipt_fonts.h"

#include <QFile>

// Static libraries drop resources nobody references; this keeps them in every program. Outside
// any namespace, as the resource's registration function is declared there.
static void initFontResources()
{
    Q_INIT_RESOURCE(receipt_fonts);
}

namespace korvel::fonts {
namespace {

QByteArray readResource(const char* path)
{
    initFontResources();
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray receiptFontData(ReceiptFace face)
{
    static const QByteArray regular = readResource(":/fonts/courier-prime-regular.otf");
    static const QByteArray bold = readResource(":/fonts/courier-prime-bold.otf");
    return face == ReceiptFace::courierPrimeBold ? bold : regular;
}

} // namespace korvel::fonts
