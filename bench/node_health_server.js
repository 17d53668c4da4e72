// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline a shop could write in five minutes: Node's http module answering /health
// with the same JSON and the same cross-origin headers as the service.
// Usage: node node_health_server.js <port file>
'use strict';
const fs = require('fs');
const http = require('http');

const body = JSON.stringify({ status: 'ok', service: 'velmora', version: '1.0.0', platform: 'windows',
  printer_configured: true });
const server = http.createServer((req, res) => {
  res.writeHead(200, {
    'Content-Type': 'application/json',
    'Content-Length': Buffer.byteLength(body),
    'Access-Control-Allow-Origin': '*',
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type, Authorization',
  });
  res.end(body);
});
server.listen(0, '127.0.0.1', () => fs.writeFileSync(process.argv[2], String(server.address().port)));
