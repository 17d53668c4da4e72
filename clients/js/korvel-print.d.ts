// SPDX-License-Identifier: GPL-3.0-or-later

export type JobStatus = 'queued' | 'fetching' | 'printing' | 'done' | 'failed';

/** A print job as the service reports it. */
export interface Job {
  id: string;
  type: string;
  recordId: number;
  status: JobStatus;
  customerName: string | null;
  total: number | null;
  error: string | null;
  /** Local time of the till, ISO 8601 without a zone. */
  requestedAt: string;
  updatedAt: string;
  /** The record's own number (the receipt's invoice number) once fetched. */
  number: string | null;
  /** For a failure: the cause and what to do, in the cashier's words ("error" stays technical). */
  message: string | null;
}

export interface PrinterState {
  name: string;
  state: 'ready' | 'printing' | 'stopped' | 'offline' | 'unknown';
  /** The spooler's reasons as IPP keywords, e.g. "media-empty-error". */
  reasons: string[];
}

export interface Health {
  status: 'ok';
  service: string;
  version: string;
  platform: string;
  printer_configured: boolean;
  printer: PrinterState | null;
}

export interface Accepted {
  jobId: string;
  status: JobStatus;
  idempotencyKey: string;
}

export class KorvelPrintError extends Error {
  /** HTTP status; 0 when the service could not be reached. */
  status: number;
  body: unknown;
}

export function newIdempotencyKey(): string;

export class KorvelPrint {
  constructor(options?: { baseUrl?: string; timeoutMs?: number });
  readonly baseUrl: string;
  readonly targetAddressSpace: 'loopback' | 'local';
  permissionState(): Promise<'granted' | 'denied' | 'prompt' | 'unsupported'>;
  requestPermission(): Promise<Health | null>;
  detect(): Promise<Health | null>;
  print(record: { type: 'invoice' | 'order' | string; id: number | string }, options?: { idempotencyKey?: string }): Promise<Accepted>;
  printAndWait(
    record: { type: 'invoice' | 'order' | string; id: number | string },
    options?: { timeoutSeconds?: number; idempotencyKey?: string },
  ): Promise<Job>;
  job(jobId: string): Promise<Job>;
  waitForJob(jobId: string, options?: { timeoutSeconds?: number }): Promise<Job>;
  jobs(options?: { limit?: number }): Promise<Job[]>;
}
