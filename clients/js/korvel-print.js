// SPDX-License-Identifier: GPL-3.0-or-later
// A small client for the Korvel Print service on the shop's till: find the service, ask the
// browser's local network permission, print a record once (retries included) and learn what
// became of it. No dependencies; works in any browser with fetch.

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

export class KorvelPrintError extends Error {
  constructor(message, { status = 0, body = null, cause } = {}) {
    super(message, cause === undefined ? undefined : { cause });
    this.name = 'KorvelPrintError';
    /** HTTP status, 0 when the service could not be reached. */
    this.status = status;
    /** The service's JSON reply, when there was one. */
    this.body = body;
  }
}

/** A new Idempotency-Key: send the same one again when you retry the same print. */
export function newIdempotencyKey() {
  if (globalThis.crypto && typeof globalThis.crypto.randomUUID === 'function') {
    return globalThis.crypto.randomUUID();
  }
  const bytes = new Uint8Array(16);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export class KorvelPrint {
  /**
   * @param {object} [options]
   * @param {string} [options.baseUrl] the service, 'http://127.0.0.1:8765' by default
   * @param {number} [options.timeoutMs] how long one request may take before it is given up
   */
  constructor({ baseUrl = 'http://127.0.0.1:8765', timeoutMs = 10000 } = {}) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.timeoutMs = timeoutMs;
    const host = new URL(this.baseUrl).host.replace(/:\d+$/, '');
    /** 'loopback' for the till itself, 'local' for a till elsewhere on the shop's network. */
    this.targetAddressSpace = LOOPBACK_HOSTS.has(host) ? 'loopback' : 'local';
  }

  /**
   * The browser's local network permission for the service: 'granted', 'denied', 'prompt', or
   * 'unsupported' where the browser has no such permission (Firefox, Safari: they throw).
   */
  async permissionState() {
    const names = this.targetAddressSpace === 'loopback'
      ? ['loopback-network', 'local-network-access']
      : ['local-network', 'local-network-access'];
    for (const name of names) {
      try {
        const status = await navigator.permissions.query({ name });
        return status.state;
      } catch {
        // Not a permission this browser knows; try the older name.
      }
    }
    return 'unsupported';
  }

  /**
   * Asks for the permission the way browsers want it: call this from a click. Resolves to the
   * service's /health reply, or null when it cannot be reached (refused, or not running).
   */
  async requestPermission() {
    return this.detect();
  }

  /** The service's /health reply, or null when it cannot be reached. */
  async detect() {
    try {
      return await this.#request('GET', '/health');
    } catch (error) {
      if (error instanceof KorvelPrintError && error.status === 0) {
        return null;
      }
      throw error;
    }
  }

  /**
   * Prints a record. Resolves to { jobId, status } as soon as the service has taken it; a
   * retry with the same idempotencyKey prints nothing and resolves to the first job.
   * @param {{type: string, id: number|string}} record
   * @param {{idempotencyKey?: string}} [options]
   */
  async print(record, { idempotencyKey = newIdempotencyKey() } = {}) {
    const body = await this.#request('POST', '/print', {
      body: JSON.stringify(record),
      headers: { 'Content-Type': 'application/json', 'Idempotency-Key': idempotencyKey },
    });
    return { jobId: body.job_id, status: body.status ?? 'queued', idempotencyKey };
  }

  /**
   * Prints a record and waits for its outcome (at most timeoutSeconds). Resolves to the job;
   * its status is 'done' or 'failed' (with its error) unless the time ran out first. A failed
   * request is retried once with the same key, so a network hiccup never prints twice.
   */
  async printAndWait(record, { timeoutSeconds = 60, idempotencyKey = newIdempotencyKey() } = {}) {
    let accepted;
    try {
      accepted = await this.print(record, { idempotencyKey });
    } catch (error) {
      if (!(error instanceof KorvelPrintError) || error.status !== 0) {
        throw error;
      }
      accepted = await this.print(record, { idempotencyKey });
    }
    return this.waitForJob(accepted.jobId, { timeoutSeconds });
  }

  /** The job as it is now. */
  async job(jobId) {
    return this.#request('GET', `/jobs/${encodeURIComponent(jobId)}`);
  }

  /** The job once it has ended, or as it is after timeoutSeconds. */
  async waitForJob(jobId, { timeoutSeconds = 60 } = {}) {
    const end = Date.now() + timeoutSeconds * 1000;
    for (;;) {
      const left = Math.max(0, Math.min(60, Math.ceil((end - Date.now()) / 1000)));
      const job = await this.#request('GET', `/jobs/${encodeURIComponent(jobId)}?wait=${left}`, {
        timeoutMs: (left + 5) * 1000,
      });
      if (job.status === 'done' || job.status === 'failed' || left === 0 || Date.now() >= end) {
        return job;
      }
    }
  }

  /** The last jobs, newest first. */
  async jobs({ limit = 200 } = {}) {
    const body = await this.#request('GET', `/jobs?limit=${limit}`);
    return body.jobs;
  }

  async #request(method, path, { body, headers, timeoutMs = this.timeoutMs } = {}) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), timeoutMs);
    let response;
    try {
      response = await fetch(this.baseUrl + path, {
        method,
        body,
        headers,
        signal: controller.signal,
        // Chrome asks the user for local network access before the first call.
        targetAddressSpace: this.targetAddressSpace,
      });
    } catch (error) {
      throw new KorvelPrintError(`Korvel Print is not reachable at ${this.baseUrl}`, { cause: error });
    } finally {
      clearTimeout(timer);
    }
    let reply = null;
    try {
      reply = await response.json();
    } catch {
      // An empty or plain-text reply; the status says enough.
    }
    if (!response.ok) {
      const message = (reply && reply.error) || `Korvel Print answered ${response.status}`;
      throw new KorvelPrintError(message, { status: response.status, body: reply });
    }
    return reply;
  }
}
