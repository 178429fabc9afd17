// Small remittance files made for the browser tests: one payer, one payee,
// `claims` balanced claims of one service line each, patients named from a
// list so that a search can find one by name. Every `deniedEvery`-th claim
// is denied (every fifth by default); charges start at `baseCharge` dollars; `serviceDate` and `paymentDate`
// (CCYYMMDD) set the dates, so a file of long ago has every deadline passed.
const isa =
  'ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261201*1200*^*00501*000000001*0*P*:~';

export const lastNames = ['ZABRISKIE', 'OKAFOR', 'LINDQVIST', 'MARCHETTI', 'HOLLOWAY', 'TANAKA', 'BRENNAN', 'QUINTERO'];

export function remitText({
  claims,
  payer = 'ACME HEALTH PLAN',
  trace = 'TRACE0001',
  deniedEvery = 5,
  baseCharge = 100,
  serviceDate = '20261101',
  paymentDate = '20261201',
}) {
  const body = [];
  let paidTotal = 0;
  for (let i = 1; i <= claims; i++) {
    const n = String(i).padStart(4, '0');
    const charge = baseCharge + (i % 7) * 10;
    const denied = i % deniedEvery === 0;
    const paid = denied ? 0 : charge - 20;
    paidTotal += paid;
    const last = lastNames[i % lastNames.length];
    body.push(
      `CLP*PCN${n}*${denied ? 4 : 1}*${charge}*${paid}*${denied ? 0 : 20}*12*ICN${n}*11*1~`,
      `NM1*QC*1*${last}*JANE****MI*MEM${n}~`,
      `DTM*232*${serviceDate}~`,
      `SVC*HC:99213*${charge}*${paid}**1~`,
      `DTM*472*${serviceDate}~`,
      denied ? `CAS*CO*16*${charge}~` : 'CAS*PR*2*20~',
      ...(denied ? ['LQ*HE*N290~'] : []),
    );
  }
  const segments = [
    'ST*835*0001~',
    `BPR*I*${paidTotal}*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*${paymentDate}~`,
    `TRN*1*${trace}*1512345678~`,
    `DTM*405*${paymentDate}~`,
    `N1*PR*${payer}~`,
    'N1*PE*CEDARLINE PT*XX*1234567893~',
    'REF*TJ*841234567~',
    'LX*1~',
    ...body,
  ];
  segments.push(`SE*${segments.length + 1}*0001~`);
  return [
    isa,
    'GS*HP*SENDER*RECEIVER*20261201*1200*1*X*005010X221A1~',
    ...segments,
    'GE*1*1~',
    'IEA*1*000000001~',
  ].join('\n');
}
