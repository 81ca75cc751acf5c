#pragma once

#include <QByteArray>

namespace devserver {

class HttpServer;
struct Services;

// POST of a captured picture (a multipart form, field "userfile") and GET of
// the stored pictures under "/tmpImg/". Only JPEG pictures are taken, up to
// the configured size, and only from the address of a signed-in session of
// the account that the "Mirvex-JID" header names.
void addPictureRoutes(HttpServer &server, Services &services);

// True when the bytes are a whole JPEG picture: start of image, a frame
// header, a start of scan and the end of image, read marker by marker.
bool isJpegPicture(const QByteArray &data);

} // namespace devserver
