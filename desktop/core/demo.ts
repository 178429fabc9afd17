// The sample files, generated in the core for the given day.
import { coreModule } from './load';

declare module './module' {
  interface CoreModule {
    generateDemoFiles(today: string): string;
  }
}

export interface DemoFile {
  name: string;
  text: string;
}

/** The four sample files (one 837P, three 835s) dated back from `today` (YYYY-MM-DD). */
export function generateDemoFiles(today: string): DemoFile[] {
  return JSON.parse(coreModule().generateDemoFiles(today)) as DemoFile[];
}
