// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's Chromium, driven by playwright-core, calls the service from a page of another
// origin and prints, as one JSON object, what the browser itself reported: each fetch's
// status, body and response headers, and the preflights it sent and got back.
// Usage: node browser_check.js <service port> [--public-page [--grant]] [--page-host=HOST] [--client=PATH]
//   --public-page  the page counts as a public site (Local Network Access applies)
//   --grant        and the user granted it the local-network permission
//   --page-host    the host the page is served from (127.0.0.1 unless given)
//   --client       the JS client module: the page prints through it instead of plain fetches
//   --https=DIR    the page is served over HTTPS with DIR/cert.pem and DIR/key.pem (a test
//                  certificate this browser run accepts), and its fetches name their target
//                  address space, as a page on the internet must
//   --page-port=N  the port the page is served from (a free one unless given)
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const servicePort = Number(process.argv[2]);
const publicPage = process.argv.includes('--public-page');
const grant = process.argv.includes('--grant');
const option = (name) => {
  const arg = process.argv.find((a) => a.startsWith(`--${name}=`));
  return arg ? arg.slice(name.length + 3) : null;
};
const pageHost = option('page-host') || '127.0.0.1';
const clientModule = option('client');
const tlsDir = option('https');
const pagePort = Number(option('page-port') || 0);

function startPageServer() {
  const handler = (req, res) => {
    if (clientModule && req.url === '/korvel-print.js') {
      res.writeHead(200, { 'content-type': 'text/javascript; charset=utf-8' });
      res.end(fs.readFileSync(clientModule));
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>Shop billing</title><p>Billing</p>');
  };
  const server = tlsDir
    ? https.createServer({ cert: fs.readFileSync(path.join(tlsDir, 'cert.pem')),
      key: fs.readFileSync(path.join(tlsDir, 'key.pem')) }, handler)
    : http.createServer(handler);
  return new Promise((resolve) => server.listen(pagePort, '127.0.0.1', () => resolve(server)));
}

// The shop's page printing through the client module: find the service, print with a key,
// await the outcome, retry with the same key.
async function printThroughClient(page, service) {
  return page.evaluate(async (service) => {
    const { KorvelPrint, KorvelPrintError } = await import('/korvel-print.js');
    const printer = new KorvelPrint({ baseUrl: service });
    const out = { targetAddressSpace: printer.targetAddressSpace };
    try {
      out.permission = await printer.permissionState();
      out.health = await printer.detect();
      const accepted = await printer.print({ type: 'invoice', id: 1001 }, { idempotencyKey: 'page-1001' });
      out.accepted = accepted;
      out.job = await printer.waitForJob(accepted.jobId, { timeoutSeconds: 30 });
      out.retry = await printer.print({ type: 'invoice', id: 1001 }, { idempotencyKey: 'page-1001' });
      try {
        await printer.print({ type: 'invoice', id: 1002 }, { idempotencyKey: 'page-1001' });
      } catch (e) {
        out.conflict = { status: e.status, message: e.message, isClientError: e instanceof KorvelPrintError };
      }
      out.jobs = (await printer.jobs({ limit: 5 })).map((j) => j.id);
    } catch (e) {
      out.error = { status: e.status, message: String(e && e.message) };
    }
    return out;
  }, service);
}

async function main() {
  const pageServer = await startPageServer();
  const pageOrigin = `${tlsDir ? 'https' : 'http'}://${pageHost}:${pageServer.address().port}`;
  const service = `http://127.0.0.1:${servicePort}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-chromium-'));
  const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (publicPage) {
    args.push(`--ip-address-space-overrides=127.0.0.1:${pageServer.address().port}=public`);
  }
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KORVEL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    ignoreHTTPSErrors: Boolean(tlsDir),
    args,
  });
  const result = { pageOrigin, browser: context.browser() ? context.browser().version() : null, fetches: {}, preflights: [] };
  try {
    if (grant) {
      await context.grantPermissions(['local-network-access'], { origin: pageOrigin });
    }
    const page = context.pages()[0] || await context.newPage();
    // Preflights never reach page events; the DevTools protocol shows them as their own requests.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const preflights = new Map();
    cdp.on('Network.requestWillBeSent', (e) => {
      if (e.type === 'Preflight' || e.request.method === 'OPTIONS') {
        preflights.set(e.requestId, { url: e.request.url, method: e.request.method, requestHeaders: e.request.headers });
      }
    });
    cdp.on('Network.responseReceived', (e) => {
      const entry = preflights.get(e.requestId);
      if (entry) {
        entry.status = e.response.status;
        entry.responseHeaders = lower(e.response.headers);
      }
    });
    const responses = new Map();
    page.on('response', (response) => {
      if (response.url().startsWith(service)) {
        responses.set(`${response.request().method()} ${new URL(response.url()).pathname}`,
          response.allHeaders().then(lower));
      }
    });
    await page.goto(pageOrigin + '/');
    if (clientModule) {
      result.client = await printThroughClient(page, service);
    }

    const calls = clientModule ? [] : [
      ['GET /health', { method: 'GET' }],
      ['POST /print', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ type: 'invoice', id: 1001 }) }],
      ['POST /configure', { method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ api_url: 'http://127.0.0.1:9/', api_token: 'someone-elses-token' }) }],
    ];
    for (const [name, init] of calls) {
      const url = service + name.split(' ')[1];
      if (tlsDir) {
        init.targetAddressSpace = 'loopback';
      }
      result.fetches[name] = await page.evaluate(async ({ url, init }) => {
        try {
          const r = await fetch(url, init);
          return { status: r.status, body: await r.text(), contentType: r.headers.get('content-type') };
        } catch (e) {
          return { error: String(e) };
        }
      }, { url, init });
      const headers = responses.get(name);
      if (headers) {
        result.fetches[name].headers = await headers;
      }
    }
    // Let the last protocol events arrive.
    await page.waitForTimeout(200);
    result.preflights = [...preflights.values()];
  } finally {
    await context.close();
    pageServer.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.stdout.write(JSON.stringify(result));
}

function lower(headers) {
  const out = {};
  for (const [k, v] of Object.entries(headers)) out[k.toLowerCase()] = v;
  return out;
}

main().catch((e) => {
  process.stdout.write(JSON.stringify({ error: String(e && e.stack || e) }));
  process.exitCode = 1;
});
