export function IncomingNotice({ text }: { text: string }) {
  return (
    <div
      role="status"
      data-slot="incoming-notice"
      className="fixed right-4 bottom-4 z-40 max-w-[24rem] rounded-xl border border-line bg-card px-4 py-3 text-sm shadow-lg"
    >
      {text}
    </div>
  );
}
