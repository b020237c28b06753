// Pictures for the web tests: the golden hash, PNG and PPM files as RGBA bytes.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

// 64-bit FNV-1a, as tests/golden/frames.txt hashes a frame's RGB bytes.
function fnv1a64(bytes) {
  let hash = 14695981039346656037n;
  for (const byte of bytes) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 1099511628211n);
  return hash.toString(16).padStart(16, '0');
}

// RGBA bytes of an 8-bit RGB or RGBA PNG (Chromium's screenshots, zebrender's frames).
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0, up = previous[i], upLeft = i >= channels ? previous[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      row[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) pixels[(y * width + x) * 4 + c] = row[x * channels + c];
      pixels[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    [previous, row] = [row, previous];
  }
  return { width, height, pixels };
}

// RGBA bytes of a binary PPM.
function decodePpm(bytes) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.subarray(0, 32).toString('latin1'));
  if (!header) throw new Error('not a binary PPM');
  const width = +header[1], height = +header[2], rgb = bytes.subarray(header[0].length);
  const pixels = Buffer.alloc(width * height * 4, 255);
  for (let i = 0; i < width * height; ++i) rgb.copy(pixels, i * 4, i * 3, i * 3 + 3);
  return { width, height, pixels };
}

// The RGB bytes of RGBA ones, which the golden hash is taken over.
function rgbOf(rgba) {
  const rgb = Buffer.alloc(rgba.length / 4 * 3);
  for (let i = 0; i < rgba.length / 4; ++i) { rgb[i * 3] = rgba[i * 4]; rgb[i * 3 + 1] = rgba[i * 4 + 1]; rgb[i * 3 + 2] = rgba[i * 4 + 2]; }
  return rgb;
}

function readPicture(file) {
  const bytes = fs.readFileSync(file);
  return file.endsWith('.png') ? decodePng(bytes) : decodePpm(bytes);
}

module.exports = { fnv1a64, decodePng, decodePpm, rgbOf, readPicture };
